#pragma once
// The engine's two error enumerations. The numbers are part of the messages
// and never change; a name is given to every code the engine raises. Codes
// without a name can still be written by number (XlsErr{n}).
#include <cstdint>

namespace zv {

enum class ZvErr : int32_t {  // core errors, 0..204
    InternalError = 0,  // ZuraVez: Internal Error.
    InvalidCellValue = 1,  // Invalid cell value: "{0}"
    NoOpenFile = 2,  // There is no open file.
    InvalidRow = 3,  // Invalid row index: "{0}"
    InvalidColumn = 4,  // Invalid column index: "{0}"
    ParameterOutOfRange = 5,  // Invalid value for parameter "{0}": {1} is not on the range {2} - {3}
    ParameterEmptyList = 6,  // Invalid value for parameter "{0}": {1} There are no elements in the...
    SheetDoesNotExist = 9,  // Sheet does not exist: "{0}"
    FormulaTooLong = 10,  // Formula too long: "{0}"'
    UnterminatedString = 12,  // Unterminated string on formula: "{0}"
    UnexpectedIdentifier = 13,  // Unexpected Identifier: "{0}" on formula "{1}"
    UnexpectedCharacter = 14,  // Unexpected character "{0}" at pos {1} on formula: "{2}"
    TableNotFoundAt = 15,  // Table "{0}" doesn't exist at pos {1} on formula: "{2}"
    TableNotFound = 16,  // Table "{0}" doesn't exist.
    MissingClosingParenthesis = 17,  // Missing closing parentheses on formula: "{0}"
    MissingClosingBracket = 18,  // Missing closing square bracket on formula: "{0}"
    InvalidParameterCount = 19,  // Invalid number of parameters to function "{0}": Expected between {1...
    UnexpectedEndOfFormula = 20,  // Unexpected end of formula: "{0}"
    FormulaMustStartWithEquals = 21,  // Formula must start with "=" or "{{=": "{0}"'
    FormulaCannotBeEvaluated = 22,  // Formula can't be evaluated: "{0}"
    FunctionNotFound = 24,  // Function not found: "{0}" on formula "{1}"
    InvalidCell = 26,  // Invalid Cell: "{0}"
    InvalidCellInOtherFile = 27,  // Invalid Cell: "{0}". If you are trying to set a named range linked ...
    InvalidRange = 28,  // Invalid range: "{0}". A valid range is for example A1:A2
    InvalidImage = 47,  // Image is invalid.
    RecalcModeAfterOpen = 59,  // Property "RecalcMode" can only be changed before opening any file.
    WorkbookParameterNull = 60,  // "Workbook" parameter cannot be null for this method.
    CompressionError = 61,  // Error with the compression engine
    EndOfStream = 100,  // End of stream reached with {0} bytes left to read
    ArrayRowsDiffer = 101,  // Error on formula "{0}" Arrays must have the same number of columns ...
    InvalidErrorCode = 104,  // Invalid error code: "{0}".
    EmptyName = 154,  // The name cannot be empty.
    NameTooLong = 155,  // The name cannot have more than {0} characters.
    StyleDoesNotExist = 156,  // Style "{0}" doesn't exist.
    StyleAlreadyExists = 157,  // Named style "{0}" already exists.
    BuiltInStyleRename = 158,  // Style "{0}" is a built-in style and can't be renamed.
    BuiltInStyleDelete = 159,  // Style "{0}" is a built-in style and can't be deleted.
    StyleFormatAdded = 160,  // Style formats cannot be added with AddFormat. ...
    StyleFormatReplacedByCellFormat = 161,  // You can't replace a style format by a cell format or viceversa. ...
    WrongColorType = 162,  // Cannot read property "{0}". The class contains a color of type "{1}...
    InvalidColorValue = 164,  // The value is invalid for TExcelColor.{0}. It must be a member of th...
    StringConstantTooLong = 165,  // String constant "{0} in formula "{1}" is too long. (max 255 chars)
    ThemedColorInTheme = 167,  // You can't use a themed color to define a theme color.
    NullParameter = 168,  // The parameter "{0}" cannot be null.
    RangeNameExists = 170,  // The range name "{0}" already exists.
    InvalidRangeName = 171,  // The range name "{0}" contains invalid characters...
    InvalidContentType = 181,  // File doesn't have a valid content-type
    InvalidZipFile = 182,  // Invalid zip file.
    UnsupportedCompression = 183,  // Compression mode not supported.
    ReadAfterEndOfStream = 184,  // Trying to read after the end of the stream.
    InvalidZipLocalHeader = 185,  // Invalid local header in the zip file.
    InvalidIndex = 187,  // Invalid Index.
    IncompatibleTypes = 191,  // Incompatible Types: Value is of type {0} and should be of type {1}.
    InvalidShapeOptionType = 195,  // Value type is invalid for ShapeOption "{0}".
    InvalidShapeGeomRoot = 196,  // The XML that defines a ShapeGeom must begin with "shapeGeom" and it...
    InvalidShapeGeomElement = 197,  // The first element in a ShapeGeom must be "prstGeom" or "custGeom" a...
    TableColumnNotFound = 198,  // The column "{0}" in formula "{1}" doesn't exist.
};

enum class XlsErr : int32_t {  // file-reading and model errors, 0..99
    InternalError = 0,  // ZuraVez: Internal Error
    TooManyEntries = 1,  // Too many entries for this kind of record ({0} out of a maximum of {1})
    InvalidFile = 4,  // Error reading Excel records. File invalid
    PasswordProtected = 5,  // File "{0}" is password protected
    NotXls2OrUp = 7,  // The file format is not xls 2 or up.
    UnsupportedFormulaAt = 8,  // Formula at Row {0}, column {1}  is not supported. Token Id: 0x{2:X2}
    ErrorInName = 9,  // Error in Worksheet name: "{0}". Token Id: 0x{1:X2}
    UnsupportedFormulaToken = 10,  // Error reading formula, Token Id: 0x{0:X2} is not supported
    InvalidOleStreamOperation = 12,  // Invalid OLE Stream operation on stream: "{0}"
    EndOfStream = 13,  // End of stream reached with {0} bytes left to read
    ErrorReadingRecord = 14,  // Error reading record
    InvalidString = 15,  // Invalid String. Probably too long.
    UnsupportedOldVersion = 16,  // File is saved on an old and unsupported Excel version.
    EscherNotFullyLoaded = 19,  // Escher record is not fully loaded
    EscherLoadError = 20,  // Error loading Escher record
    DuplicatedBStore = 21,  // Error loading Escher record. Duplicated BStore
    DuplicatedDg = 22,  // Error loading Escher record. Duplicated Dg
    DuplicatedDgg = 23,  // Error loading Escher record. Duplicated Dgg
    DuplicatedSolverContainer = 24,  // Error loading Escher record. Duplicated Solver container
    EscherProcessError = 25,  // Error processing Escher record
    ChartFormulaError = 28,  // Error in Chart formula. Token Id: 0x{0:X2}
    SectionNotLoaded = 29,  // A section of the workbook is not loaded
    UnsupportedDrawingRecord = 30,  // The file has an unsupported drawing record
    PropertyIndexOutOfRange = 31,  // The index "{0}" of the property "{1}" is not in the range {2}-{3}
    InvalidConditionalFormat = 33,  // Invalid conditional format record.
    InvalidSheetNumber = 34,  // Sheet number "{0}" invalid. Must be between {1} and {2}
    SheetNameExists = 35,  // Sheet name already exists: "{0}"
    InvalidRow = 37,  // Invalid Row ({0})
    InvalidColumn = 38,  // Invalid Column ({0})
    SharedFormulaNotFound = 40,  // Can't find Shared Formula
    NoVisibleSheets = 42,  // There are not visible sheets on the file
    InvalidRowCount = 43,  // Invalid number of rows. Verify you are not trying to insert more than {0} rows.
    InvalidColumnCount = 44,  // Invalid number of columns. Verify you are not trying to insert more than {0} c...
    InvalidMoveRangeArguments = 45,  // Invalid arguments to call MoveRange
    DefaultSheetName = 46,  // Sheet
    CannotDeleteSheetsWithMacros = 47,  // Can't delete sheets on files containing macros.
    CannotRenameCodeNameWithMacros = 48,  // Can't rename a sheet code name on files containing macros.
    TooManyRows = 49,  // Too many rows ({0}): The maximum number of rows supported by this f...
    TooManyColumns = 50,  // Too many columns ({0}): The maximum number of columns supported by ...
    TooManySheets = 51,  // Too many sheets in the file ({0}): Maximum is {1}.
    InvalidPassword = 52,  // Invalid password to open or create a file.
    PasswordTooLong = 53,  // Password is too long. It must be less than 16 characters.
    UnsupportedEncryption = 54,  // This encryption method is not currently supported by ZuraVez.
    InvalidNamedRangeName = 55,  // The name "{0}" is not valid for a named range. It should have no mo...
    NameAlreadyDefined = 56,  // The name "{0}" already exists in the file at index "{1}" and you ar...
    NameIsTableName = 57,  // The name "{0}" references an existing table in Excel. Defined names...
    ObjectPathNotFound = 58,  // Can't find the ObjectPath "{0}".
    InvalidPocketExcel = 60,  // The Pocket Excel file (pxl) is not on a format ZuraVez can understa...
    UnknownPocketExcelToken = 61,  // The Pocket Excel file (pxl) is not on a format ZuraVez can understa...
    StringTooLong = 62,  // The string "{0}" is longer than the maximum allowed by Excel ({1} c...
    EmptyStringParameter = 63,  // The string in method "{0}" can't be null or empty
    UnsupportedFormat = 65,  // The file is not on any on the formats supported by ZuraVez (Excel 2...
    InvalidPropertySet = 67,  // ZuraVez can't read the properties of this file.
    InvalidChart = 68,  // The file contains a chart that is invalid.
    DvFirstFormulaTooLong = 75,  // The first formula in the data validation has more than 255 characters
    DvSecondFormulaTooLong = 76,  // The second formula in the data validation has more than 255 characters
    DvFirstFormulaMissing = 77,  // The first formula in the data validation cannot be null ...
    DvSecondFormulaMissing = 78,  // The second formula in the data validation cannot be null ...
    InvalidHyperlink = 79,  // There is an invalid hyperlink in the file.
    FormatStringTooLong = 81,  // The format string is longer than 255 characters: "{0}".
    TooManyNumberFormats = 82,  // There are too many custom numeric formats in this file.
    EmptyFile = 84,  // The file has zero bytes.
    StreamAtEnd = 85,  // The stream you are trying to open is at the end, with no bytes left...
    GradientMissing = 86,  // If you specify a Gradient pattern style, then you need to ensure Pa...
    RangeSpansSheets = 87,  // This object doesn't support ranges spanning more than one sheet...
    MissingPart = 88,  // The file "{0}" doesn't contain the part "{1}".
    SheetAlreadyProcessed = 90,  // Sheet "{0}" has already been processed and can't be read again.
    InvalidFileName = 91,  // The file has an invalid name.
    InvalidFormula = 92,  // The file has an invalid formula.
    InvalidFormat = 93,  // The file has an invalid format.
};

enum class CondFmtError : int32_t {};  // conditional-format validation texts, 0..13
enum class ZvMessage : int32_t {};     // miscellaneous texts, 0..3

constexpr int ZvErrCount = 205;
constexpr int XlsErrCount = 100;
constexpr int CondFmtErrorCount = 14;
constexpr int ZvMessageCount = 4;
constexpr int FormulaSyntaxCount = 39;

} // namespace zv
