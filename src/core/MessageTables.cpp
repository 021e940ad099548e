/*
 * Looks up the program's message texts by table and index, and lets a translated text stand in for
 * a built-in one. The built-in texts are constant arrays; replacements sit beside them in one map
 * keyed by table and index, guarded by a single mutex. A lookup picks the array, brings the index
 * into range, tries the map and falls back to the array. Texts come back by value as they are
 * stored, so filling in placeholders such as {0} is left to the caller.
 */
#include "core/MessageTables.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

// The default resource set. Code 54 of the core table has no text of its own.
namespace zv {

namespace {

// The position in the array is the error code, and the numbers in the entry comments are only a
// reading aid. Inserting a line in the middle would shift the text of each later code, so new
// texts belong at the end, together with a larger array size and ZvErrCount. Raising the size
// without adding a text leaves a null pointer in the last slot, which the lookup would then turn
// into a string. Placeholders carry argument numbers, not an order of appearance: entry 53 uses
// {1} and no {0}, so a reworded text must keep the numbers.
const char16_t* const kZvErr[205] = {
    /* 0 */ u"ZuraVez: Internal Error.",
    /* 1 */ u"Invalid cell value: \"{0}\"",
    /* 2 */ u"There is no open file.",
    /* 3 */ u"Invalid row index: \"{0}\"",
    /* 4 */ u"Invalid column index: \"{0}\"",
    /* 5 */ u"Invalid value for parameter \"{0}\": {1} is not on the range {2} - {3}",
    /* 6 */ u"Invalid value for parameter \"{0}\": {1} There are no elements in the list.",
    /* 7 */ u"Invalid value for parameter \"{0}\": {1} is not a valid value.",
    /* 8 */ u"The named range \"{1}\" on the Excel template refers to DataTable \"{0}\" which is not defined. Verify that you added the dataset with ZuraVezReport.AddTable method.",
    /* 9 */ u"Sheet does not exist: \"{0}\"",
    /* 10 */ u"Formula too long: \"{0}\"'",
    /* 11 */ u"String expected on formula: \"{0}\"",
    /* 12 */ u"Unterminated string on formula: \"{0}\"",
    /* 13 */ u"Unexpected Identifier: \"{0}\" on formula \"{1}\"",
    /* 14 */ u"Unexpected character \"{0}\" at pos {1} on formula: \"{2}\"",
    /* 15 */ u"Table \"{0}\" doesn't exist at pos {1} on formula: \"{2}\"",
    /* 16 */ u"Table \"{0}\" doesn't exist.",
    /* 17 */ u"Missing closing parentheses on formula: \"{0}\"",
    /* 18 */ u"Missing closing square bracket on formula: \"{0}\"",
    /* 19 */ u"Invalid number of parameters to function \"{0}\": Expected between {1} and {2} parameters and found {3}",
    /* 20 */ u"Unexpected end of formula: \"{0}\"",
    /* 21 */ u"Formula must start with \"=\" or \"{{=\": \"{0}\"'",
    /* 22 */ u"Formula can't be evaluated: \"{0}\"",
    /* 23 */ u"Filter can't be evaluated: \"{0}\"{1}",
    /* 24 */ u"Function not found: \"{0}\" on formula \"{1}\"",
    /* 25 */ u"The formula in cell \"{0}\" has a circular reference to itself.",
    /* 26 */ u"Invalid Cell: \"{0}\"",
    /* 27 */ u"Invalid Cell: \"{0}\". If you are trying to set a named range linked to other file, make sure to create a workspace including all the files first.",
    /* 28 */ u"Invalid range: \"{0}\". A valid range is for example A1:A2",
    /* 29 */ u"The name defining band \"{0}\" has a negative number of rows or columns. Verify it has absolute references ($A$1:$B$2) instead of relative ($A$1:B2).",
    /* 30 */ u"Missing Closing Tag on formula: \"{0}\"",
    /* 31 */ u"Missing Arguments on function \"{0}\" ",
    /* 32 */ u"Too much arguments on function: \"{0}\"",
    /* 33 */ u"The number of arguments on function: \"{0}\" must be a multiple of 2.",
    /* 34 */ u"Trying to read after the last record of the table.",
    /* 35 */ u"Trying to read before the first record of the table.",
    /* 36 */ u"Ranges \"{0}\" and \"{1}\" intersect.",
    /* 37 */ u"Ranges \"{0}\" and \"{1}\" are the same, and ZuraVez can't determine which one is the master and which one the detail. If you want {0} to be the master, try to define \"{2}\". If you want {1} to be the master, try to define \"{3}\". ",
    /* 38 */ u"Function with index {0} is not defined. Verify your localized copy of FunctionNames.resx",
    /* 39 */ u"Identifier \"{0}\" is not defined. Verify your localized copy of {1}",
    /* 40 */ u"Format \"{0}\" is not defined on the config sheet.",
    /* 41 */ u"Format \"{0}\" was already defined the config sheet. You can't define a format twice in the same config sheet.",
    /* 42 */ u"Expression \"{0}\" was already defined the config sheet.",
    /* 43 */ u"Column \"{0}\" does not exist on table \"{1}\"",
    /* 44 */ u"Report Variable \"{0}\" is not defined.",
    /* 45 */ u"Dataset \"{0}\" does not have a corresponding field.",
    /* 46 */ u"Dataset \"{0}\" is not inside any named range on the worksheet.",
    /* 47 */ u"Image is invalid.",
    /* 48 */ u"Error trying to create an empty image of dimensions {0} x {1} and PixelFormat \"{2}\". Probably out of memory.",
    /* 49 */ u"Error while processing <#include> report \"{0}\": {1}",
    /* 50 */ u"Too many nested <#includes>. Probably a file is including itself: \"{0}\"",
    /* 51 */ u"Too many nested objects. Probably there is an error in the file and an object is including itself.",
    /* 52 */ u"Can't find named range \"{0}\"",
    /* 53 */ u"Invalid range type on include: \"{1}\". It must be \"__\", \"_\", \"II_\" or \"I_\".",
    /* 54 */ u"",
    /* 55 */ u"User defined function \"{0}\" is null. Verify that on the code \"SetUserFunction({0}, functionImp)\", functionImp is not null.",
    /* 56 */ u"User defined format \"{0}\" is null. Verify that on the code \"SetUserFormat({0}, formatImp)\", formatImp is not null.",
    /* 57 */ u"The config sheet, cell \"{1}\", on the Excel template refers to DataTable \"{0}\" which is not defined. Verify that you added the dataset with ZuraVezReport.AddTable method.",
    /* 58 */ u"The expression \"{1}\" on the Excel template refers to DataTable \"{0}\" which is not defined. Verify that the cell with the expression is inside a \"__{0}__\" or similar named range.",
    /* 59 */ u"Property \"RecalcMode\" can only be changed before opening any file.",
    /* 60 */ u"\"Workbook\" parameter cannot be null for this method.",
    /* 61 */ u"Error with the compression engine",
    /* 62 */ u"Invalid relationship on cell \"{0}\" on the config sheet. You must specify both tables and fields related.",
    /* 63 */ u"Invalid relationship on cell \"{0}\" on the config sheet. \"{1}\" needs to specify 2 and only 2 tables for the relationship.",
    /* 64 */ u"Invalid relationship on cell \"{0}\" on the config sheet. \"{1}\" is not a valid field relationship definition.",
    /* 65 */ u"Invalid relationship on cell \"{0}\" on the config sheet. Table \"{1}\" does not belong to a Dataset.",
    /* 66 */ u"Table \"{0}\" does not exist.",
    /* 67 */ u"Field count of master and detail key field must be the same.",
    /* 68 */ u"Invalid relationship on cell \"{0}\" on the config sheet. Field relation \"{1}\" must relate 2 and only 2 fields.",
    /* 69 */ u"Direct SQL calls on the config sheet should have 2 parameters (Connection and SQL string). \"{0}\" is not a valid parameter list.",
    /* 70 */ u"SPLIT calls on the config sheet should have 2 parameters (Table and row count). \"{0}\" is not a valid parameter list.",
    /* 71 */ u"Second Parameter on SPLIT calls must be a number bigger than 0 specifying the row count that you want to use to split the dataset. \"{0}\" is not a valid parameter.",
    /* 72 */ u"TOP calls on the config sheet should have 2 parameters (Table and row count). \"{0}\" is not a valid parameter list.",
    /* 73 */ u"Second Parameter on TOP calls must be a number bigger than 0 specifying the maximum row count that you want in the dataset. \"{0}\" is not a valid parameter.",
    /* 74 */ u"ATLEAST calls on the config sheet should have 2 or 3 parameters (Table, row count and optionally a default value). \"{0}\" is not a valid parameter list.",
    /* 75 */ u"Second Parameter on ATLEAST calls must be a number bigger than 0 specifying the minimum row count that you want in the dataset. \"{0}\" is not a valid parameter.",
    /* 76 */ u"ROW calls on the config sheet should have 1 parameter (Table name). \"{0}\" is not a valid parameter list.",
    /* 77 */ u"Parameter on ROWS calls must be a number equal or bigger than 0 specifying the row count that you want in the dataset. \"{0}\" is not a valid parameter.",
    /* 78 */ u"COLUMN calls on the config sheet should have 1 parameter (Table name). \"{0}\" is not a valid parameter list.",
    /* 79 */ u"JOIN calls on the config sheet should have at least 2 parameters (Tables to join). \"{0}\" is not a valid parameter list.",
    /* 80 */ u"UNION calls on the config sheet should have at least 2 parameters (Tables to join). \"{0}\" is not a valid parameter list.",
    /* 81 */ u"There is a missing closing parenthesis on DIRECT SQL: \"{0}\".",
    /* 82 */ u"There is a missing closing parenthesis on SPLIT command: \"{0}\".",
    /* 83 */ u"There is a missing closing parenthesis on TOP command: \"{0}\".",
    /* 84 */ u"There is a missing closing parenthesis on ATLEAST command: \"{0}\".",
    /* 85 */ u"There is a missing closing parenthesis on ROWS command: \"{0}\".",
    /* 86 */ u"There is a missing closing parenthesis on COLUMNS command: \"{0}\".",
    /* 87 */ u"There is a missing closing parenthesis on JOIN command: \"{0}\".",
    /* 88 */ u"There is a missing closing parenthesis on UNION command: \"{0}\".",
    /* 89 */ u"There is a missing closing parenthesis on USER TABLE command: \"{0}\".",
    /* 90 */ u"The adapter \"{0}\" mentioned on a DIRECT SQL call cannot be found. Verify that you called ZuraVezReport.AddConnection();",
    /* 91 */ u"The adapter \"{0}\" has not Insert Command defined. Edit the adapter and add any SQL command to it.;",
    /* 92 */ u"The SQL \"{0}\" is invalid. For security reasons, it cannot include special characters such as \";\" and it must start with \"SELECT\". If you need to use this command anyway, set ZuraVezReport.DisableSQLValidation = true before running the report.",
    /* 93 */ u"DataSet should not be null.",
    /* 94 */ u"Adapter should not be null.",
    /* 95 */ u"There is a missing closing parenthesis on Filter: \"{0}\".",
    /* 96 */ u"Error reading configuration sheet on row {0}: \"{1}\".",
    /* 97 */ u"DISTINCT filter needs a list of fields as parameters.",
    /* 98 */ u"SQL parameter cannot be NULL",
    /* 99 */ u"Sql parameter \"{0}\" not found. To add an SQL parameter to a report, use ZuraVezReport.AddSqlParameter().",
    /* 100 */ u"End of stream reached with {0} bytes left to read",
    /* 101 */ u"Error on formula \"{0}\" Arrays must have the same number of columns on each row.",
    /* 102 */ u"Invalid array column length: \"{0}\" Columns on an array must be between 1 and {1}.",
    /* 103 */ u"Invalid array row length: \"{0}\" Rows on an array must be between 1 and {1}.",
    /* 104 */ u"Invalid error code: \"{0}\".",
    /* 105 */ u"The folder \"{0}\" does not contain any file of type \"{1}\".",
    /* 106 */ u"The folder with truetype fonts: \"{0}\" does not exist.",
    /* 107 */ u"Cannot find the Tiff encoder.",
    /* 108 */ u"Invalid image format.",
    /* 109 */ u"The value \"{0}\" is not a valid parameter for the <#HTML> tag: The allowed values are: \"<#HTML({1})>\" y \"<#HTML({2})>\"",
    /* 110 */ u"The value \"{0}\" is not a valid parameter for the <#ROW HEIGHT> or <#COLUMN WIDTH> tags: The allowed values are: \"{1}\", \"{2}\", \"{3}\" or a number indicating the row height or column width.",
    /* 111 */ u"The value \"{0}\" is not a valid second parameter for the <#ROW HEIGHT> or <#COLUMN WIDTH> tags: It must be a number indicating the adjustment percent.",
    /* 112 */ u"The value \"{0}\" is not a valid third parameter for the <#ROW HEIGHT> or <#COLUMN WIDTH> tags: It must be a number indicating the absolute adjustment.",
    /* 113 */ u"The value \"{0}\" is not a valid fourth or fifth parameter for the <#ROW HEIGHT> or <#COLUMN WIDTH> tags: It must be \"{1}\", \"{2}\" or a number indicating the maximum or minimum width or height of the column or row.",
    /* 114 */ u"The value \"{0}\" is not a valid parameter for the <#REF> tag: When <#REF> is called with one or three parameters, the first parameter should be a valid named range or a report expression that contains a formula with a reference.",
    /* 115 */ u"The value \"{0}\" is not a valid parameter for the <#REF> tag: When <#REF> is called with two parameters, they should be numbers with the relative offsets from the current cell.",
    /* 116 */ u"The value \"{0}\" is not a valid parameter for the <#REF> tag: When <#REF> is called with three parameters, the second and third parameter should be \"{1}\" or \"{2}\".",
    /* 117 */ u"The value \"{0}\" is not a valid parameter on <#AUTOFIT SETTINGS> tag: it must be a number specifying the adjustment. (use 100 for default)\".",
    /* 118 */ u"The value \"{0}\" is not a valid parameter on <#AUTOFIT SETTINGS> tag: it must be a number specifying the adjustment. (use 0 for default)\".",
    /* 119 */ u"The value \"{0}\" is not a valid parameter on <#AUTOFIT SETTINGS> tag: it must be \"{1}\" or \"{2}\".",
    /* 120 */ u"The value \"{0}\" is not a valid parameter on <#AUTOFIT SETTINGS> tag: it must be \"{1}\", \"{2}\", \"{3}\" or \"{4}\".",
    /* 121 */ u"The table \"{0}\" was created with a SPLIT tag, and so it needs to have a direct detail named \"{1}\". Note that there can be only one detail, and it should be a direct child.",
    /* 122 */ u"The table \"{0}\" has more than one SPLIT assigned (\"{1}\" and \"{2}\"). There can only be one SPLIT tag per table.",
    /* 123 */ u"The template has USER TABLE tags, but the report doesn't have an UserTable event assigned.",
    /* 124 */ u"The table \"{0}\" does not support filtering on the config sheet.",
    /* 125 */ u"The table \"{0}\" cannot be used with the tag \"{1}\". Table might not support accessing its records in random order.",
    /* 126 */ u"The table \"{0}\" cannot be used with the tag \"{1}\" on the config sheet.",
    /* 127 */ u"The table \"{0}\" cannot be used in a master-detail relationship.",
    /* 128 */ u"The table \"{0}\" cannot be used as source in a Lookup tag.",
    /* 129 */ u"Encoding \"{0}\" cannot be used to create a MIME file. Please use UTF-8, ASCII or any other compatible encoding.",
    /* 130 */ u"Before exporting a sheet you need to call BeginExport.",
    /* 131 */ u"Before printing a sheet you need to call BeginPrint.",
    /* 132 */ u"A \"preprocess\" tag cannot be nested.",
    /* 133 */ u"The value \"{0}\" is not a valid parameter on <#DEFINED> tag: it must be \"{1}\" or \"{2}\".",
    /* 134 */ u"The value \"{0}\" is not a valid parameter on <#DELETE ROW/COL> tag: it must be \"{1}\" or \"{2}\".",
    /* 135 */ u"This operation requires UNMANAGED permissions, but ZuraVez has been compiled with the \"FULLYMANAGED\" variable enabled. In order to execute this command, recompile ZuraVez without defining FULLYMANAGED.",
    /* 136 */ u"The name \"{0}\" in the format definition \"{1}\" (config sheet) is not valid. It should be a valid format identifier, like \"Border\" or \"Font\".",
    /* 137 */ u"Error in cell {0}: \"{1}\"",
    /* 138 */ u"ERROR: {0}",
    /* 139 */ u"ERROR: Parameter \"{0}\" is invalid in an include. Must be \"{1}\" or \"{2}\"",
    /* 140 */ u"ERROR: Parameter \"{0}\" is invalid in an include. Must be \"{1}\", \"{2} or {3}\"",
    /* 141 */ u"The value \"{0}\" is not a valid parameter for tag <#AUTO PAGE BREAKS>: It must be a number between 0 and 100 indicating the minimum percent of the page that must be used in order to add an automatic page break.",
    /* 142 */ u"The value \"{0}\" is not a valid parameter for tag <#AUTO PAGE BREAKS>: It must be a number between 50 and 100 indicating the percent of the page that will be used as real size when calculating the page breaks.",
    /* 143 */ u"Parameter \"{0}\" es invalid for tag <#IMGPOS>: Must be empty, \"{1}\", \"{2}\" or \"{3}\".",
    /* 144 */ u"Parameter \"{0}\" es invalid for tag <#IMGFIT>: Must be empty or \"{1}\".",
    /* 145 */ u"Cannot add ExcelFile \"{0}\" to the Workspace, because the workspace already contains a reference to it. ExcelFile references in a workspace must be unique.",
    /* 146 */ u"First parameter for tag <#Aggregate> is invalid. It is \"{0}\" and should be \"Max\", \"Min\", \"Sum\" or \"Avg\".",
    /* 147 */ u"Filter \"{0}\" in tag <#Aggregate> is invalid. It must return a boolean value.",
    /* 148 */ u"Filter \"{0}\" is invalid. It must return a boolean value.",
    /* 149 */ u"Can't find font \"{0}\". We will use font \"{1}\" as a substitute font.",
    /* 150 */ u"Font \"{0}\" doesn't contain character \"{1}\" (\"{2}\") so it will display as an empty square. Try to use other font to get the real character, or set a suitable \"FallbackFont\".",
    /* 151 */ u"Font \"{0}\" has been replaced by \"{1}\" in the characters it doesn't contain.",
    /* 152 */ u"Font \"{0}\" doesn't contain an specific font definition for {1}. ZuraVez will try to fake {1}, but it will not look as good as a dedicated font, and it will not work with fonts embedded.",
    /* 153 */ u"The requested font (\"{0}\" size=\"{1}\" style=\"{2}\") cannot be created. Error is: \"{3}\"",
    /* 154 */ u"The name cannot be empty.",
    /* 155 */ u"The name cannot have more than {0} characters.",
    /* 156 */ u"Style \"{0}\" doesn't exist.",
    /* 157 */ u"Named style \"{0}\" already exists.",
    /* 158 */ u"Style \"{0}\" is a built-in style and can't be renamed.",
    /* 159 */ u"Style \"{0}\" is a built-in style and can't be deleted.",
    /* 160 */ u"Style formats cannot be added with AddFormat. If you want to create a style, use SetStyle instead. If you want to format a cell, set TZvFormat.IsStyle = false  and TZvFormat.Parent = \"This Style\" before calling AddFormat.",
    /* 161 */ u"You can't replace a style format by a cell format or viceversa. When changing XF formats, you need to replace them with formats of the same type.",
    /* 162 */ u"Cannot read property \"{0}\". The class contains a color of type \"{1}\" and the property \"{0}\" is only valid when ColorType is of kind \"{2}\".",
    /* 163 */ u"The value \"{1}\" is invalid for TExcelColor.{0}. It must be between \"{2}\" and \"{3}\".",
    /* 164 */ u"The value is invalid for TExcelColor.{0}. It must be a member of the enumeration, and not be \"None\".",
    /* 165 */ u"String constant \"{0} in formula \"{1}\" is too long. (max 255 chars)",
    /* 166 */ u"A cell in this file has a border style defined, but not a border color. This would make Excel crash when loading this file. If you are setting a border style with TZvBorders.Style, make sure you set a border color too with TZvBorders.Color.",
    /* 167 */ u"You can't use a themed color to define a theme color.",
    /* 168 */ u"The parameter \"{0}\" cannot be null.",
    /* 169 */ u"The parameter \"{0}\" cannot be null or empty.",
    /* 170 */ u"The range name \"{0}\" already exists.",
    /* 171 */ u"The range name \"{0}\" contains invalid characters. It must contain only letters, numbers and spaces and must begin with a letter. It can't be a valid cell reference either.",
    /* 172 */ u"Enum is not defined.",
    /* 173 */ u"Error in detail table \"{0}\" Can't find the master.",
    /* 174 */ u"Error in table \"{0}\". Expression \"{1}\" is not a valid sort string.",
    /* 175 */ u"\"Lookup\" tag key names can't be empty.",
    /* 176 */ u"Error in Lookup tag. Key values and key names must have the same number of elements.",
    /* 177 */ u"Table \"{0}\" doesn't support filters. To support them it must implement a \"Where(string)\" method.",
    /* 178 */ u"The count of records in a table is different from the actual number of records on it. This means that someone else has inserted or deleted records while this report was running. To avoid this issue, make sure you run the report with isolation level = SNAPSHOT.",
    /* 179 */ u"Format on date \"{0}\" in filter \"{1}\" is invalid. Format must be \"{2}\".",
    /* 180 */ u"Invalid xlsx file.",
    /* 181 */ u"File doesn't have a valid content-type",
    /* 182 */ u"Invalid zip file.",
    /* 183 */ u"Compression mode not supported.",
    /* 184 */ u"Trying to read after the end of the stream.",
    /* 185 */ u"Invalid local header in the zip file.",
    /* 186 */ u"File name for the file inside zip is too long.",
    /* 187 */ u"Invalid Index.",
    /* 188 */ u"Can't read from a compression stream.",
    /* 189 */ u"Can't seek in a compression stream.",
    /* 190 */ u"You must specify a folder to compress.",
    /* 191 */ u"Incompatible Types: Value is of type {0} and should be of type {1}.",
    /* 192 */ u"There are no pages to print. Verify that the print range is valid.",
    /* 193 */ u"Error trying to embed font \"{0}\" in the document. Font licensing doesn't allow embedding.",
    /* 194 */ u"Conditional format can't be null.",
    /* 195 */ u"Value type is invalid for ShapeOption \"{0}\".",
    /* 196 */ u"The XML that defines a ShapeGeom must begin with \"shapeGeom\" and it starts with \"{0}\".",
    /* 197 */ u"The first element in a ShapeGeom must be \"prstGeom\" or \"custGeom\" and it is \"{0}\".",
    /* 198 */ u"The column \"{0}\" in formula \"{1}\" doesn't exist.",
    /* 199 */ u"A table style name cannot be empty.",
    /* 200 */ u"The table style name \"{0}\" does not exist in the workbook.",
    /* 201 */ u"The table style name \"{0}\" already not exist in the workbook.",
    /* 202 */ u"Strict xlsx files don't support macros. You must save the file as xlsx (not xlsm), or set ExcelFile.StrictXml = false.",
    /* 203 */ u"Can't use table \"{0}\" as datasource for the report because it has a single row. In order to expand, the table in the template must have at least 2 rows: One row for the data and one empty row after that. The empty row will be removed automatically from the result.",
    /* 204 */ u"The stack is empty.",
};

// Numbered independently of kZvErr: index 5 is the password message here but a parameter range
// message there, so an index means nothing without its table. Some placeholders carry a format, as
// in 0x{0:X2}, which asks for the argument in hexadecimal; a replacement text has to keep that
// part as well as the argument number. Not each entry is an error sentence: entry 46 is the bare
// word "Sheet", and a change to it alters a word rather than a message.
const char16_t* const kXlsErr[100] = {
    /* 0 */ u"ZuraVez: Internal Error",
    /* 1 */ u"Too many entries for this kind of record ({0} out of a maximum of {1})",
    /* 2 */ u"Trying to add more than one CONTINUE record to the same record",
    /* 3 */ u"Record with ID 0x{0:X} is invalid",
    /* 4 */ u"Error reading Excel records. File invalid",
    /* 5 */ u"File \"{0}\" is password protected",
    /* 6 */ u"Feature not supported on Windows CE",
    /* 7 */ u"The file format is not xls 2 or up.",
    // The token id is the third argument: as {0} it would print the row in
    // hexadecimal and pass it off as the token.
    /* 8 */ u"Formula at Row {0}, column {1}  is not supported. Token Id: 0x{2:X2}",
    /* 9 */ u"Error in Worksheet name: \"{0}\". Token Id: 0x{1:X2}",
    /* 10 */ u"Error reading formula, Token Id: 0x{0:X2} is not supported",
    /* 11 */ u"Invalid type on collection: \"{0}\"",
    /* 12 */ u"Invalid OLE Stream operation on stream: \"{0}\"",
    /* 13 */ u"End of stream reached with {0} bytes left to read",
    /* 14 */ u"Error reading record",
    /* 15 */ u"Invalid String. Probably too long.",
    /* 16 */ u"File is saved on an old and unsupported Excel version.",
    /* 17 */ u"Duplicated ROW record",
    /* 18 */ u"Missing ROW Record for row {0}",
    /* 19 */ u"Escher record is not fully loaded",
    /* 20 */ u"Error loading Escher record",
    /* 21 */ u"Error loading Escher record. Duplicated BStore",
    /* 22 */ u"Error loading Escher record. Duplicated Dg",
    /* 23 */ u"Error loading Escher record. Duplicated Dgg",
    /* 24 */ u"Error loading Escher record. Duplicated Solver container",
    /* 25 */ u"Error processing Escher record",
    /* 26 */ u"This file has a not implemented kind of record: {0}",
    /* 27 */ u"Can't copy OLE objects embedded on a sheet",
    /* 28 */ u"Error in Chart formula. Token Id: 0x{0:X2}",
    /* 29 */ u"A section of the workbook is not loaded",
    /* 30 */ u"The file has an unsupported drawing record",
    /* 31 */ u"The index \"{0}\" of the property \"{1}\" is not in the range {2}-{3}",
    /* 32 */ u"Bad Conditional format. Token Id: 0x{0:X2}",
    /* 33 */ u"Invalid conditional format record.",
    /* 34 */ u"Sheet number \"{0}\" invalid. Must be between {1} and {2}",
    /* 35 */ u"Sheet name already exists: \"{0}\"",
    /* 36 */ u"Too many manual Page breaks for this sheet. If you want to ignore this error, please set the ErrorAction property to the right value.",
    /* 37 */ u"Invalid Row ({0})",
    /* 38 */ u"Invalid Column ({0})",
    /* 39 */ u"Number of ROW record is not the same that the cell count",
    /* 40 */ u"Can't find Shared Formula",
    /* 41 */ u"To save this file, you must select a visible sheet",
    /* 42 */ u"There are not visible sheets on the file",
    /* 43 */ u"Invalid number of rows. Verify you are not trying to insert more than {0} rows.",
    /* 44 */ u"Invalid number of columns. Verify you are not trying to insert more than {0} columns.",
    /* 45 */ u"Invalid arguments to call MoveRange",
    /* 46 */ u"Sheet",
    /* 47 */ u"Can't delete sheets on files containing macros.",
    /* 48 */ u"Can't rename a sheet code name on files containing macros.",
    /* 49 */ u"Too many rows ({0}): The maximum number of rows supported by this file format is {1}.",
    /* 50 */ u"Too many columns ({0}): The maximum number of columns supported by this file format is {1}.",
    /* 51 */ u"Too many sheets in the file ({0}): Maximum is {1}.",
    /* 52 */ u"Invalid password to open or create a file.",
    /* 53 */ u"Password is too long. It must be less than 16 characters.",
    /* 54 */ u"This encryption method is not currently supported by ZuraVez.",
    /* 55 */ u"The name \"{0}\" is not valid for a named range. It should have no more than 255 characters, must no start with a number, and must not contain special characters.",
    /* 56 */ u"The name \"{0}\" already exists in the file at index \"{1}\" and you are trying to define it again at index \"{2}\".",
    /* 57 */ u"The name \"{0}\" references an existing table in Excel. Defined names can't have the same name as a table.",
    /* 58 */ u"Can't find the ObjectPath \"{0}\". ",
    /* 59 */ u"The array contains an invalid element: \"{0}\". ",
    /* 60 */ u"The Pocket Excel file (pxl) is not on a format ZuraVez can understand. ",
    /* 61 */ u"The Pocket Excel file (pxl) is not on a format ZuraVez can understand. Unknown Token: \"0x{0:X}\" ",
    /* 62 */ u"The string \"{0}\" is longer than the maximum allowed by Excel ({1} characters)\" ",
    /* 63 */ u"The string in method \"{0}\" can't be null or empty\" ",
    /* 64 */ u"The header or footer \"{0}\" is longer than the maximum allowed by Excel ({1} characters)\" ",
    /* 65 */ u"The file is not on any on the formats supported by ZuraVez (Excel 2 or newer, pxl, text or xlsx).\" ",
    /* 66 */ u"Pocket Excel does not have support for formulas that reference external files.\" ",
    /* 67 */ u"ZuraVez can't read the properties of this file.\" ",
    /* 68 */ u"The file contains a chart that is invalid.\" ",
    /* 69 */ u"When TZvInsertMode is not NoneDown or NoneRight, dest row and dest col cannot be inside the original range.\" ",
    /* 70 */ u"Cannot change part of a table.\" ",
    /* 71 */ u"Cannot change part of an Array Formula.\" ",
    /* 72 */ u"Cannot move a range outside the spreadsheet.\" ",
    /* 73 */ u"There are too many rules for a conditional format. The maximum number of rules you can have on one cell for Excel 97-2000 is 4.\" ",
    /* 74 */ u"There are too many cell formats in this file. ",
    /* 75 */ u"The first formula in the data validation has more than 255 characters: \"{0}\".",
    /* 76 */ u"The second formula in the data validation has more than 255 characters: \"{0}\".",
    /* 77 */ u"The first formula in the data validation cannot be null with the stated conditions.",
    /* 78 */ u"The second formula in the data validation cannot be null with the stated conditions.",
    /* 79 */ u"There is an invalid hyperlink in the file.",
    /* 80 */ u"The type of Hyperlink is invalid: \"{0}\".",
    /* 81 */ u"The format string is longer than 255 characters: \"{0}\".",
    /* 82 */ u"There are too many custom numeric formats in this file.",
    /* 83 */ u"In order to save as xlsx, you need to specify a stream with FileAccess equal to FileAccess.ReadWrite.",
    /* 84 */ u"The file has zero bytes.",
    /* 85 */ u"The stream you are trying to open is at the end, with no bytes left to read. Try setting Stream.Position = 0 before opening the stream.",
    /* 86 */ u"If you specify a Gradient pattern style, then you need to ensure Pattern.Gradient property is not null.",
    /* 87 */ u"This object doesn't support ranges spanning more than one sheet. Sheets {0} and {1} must be the same.",
    /* 88 */ u"The file \"{0}\" doesn't contain the part \"{1}\".",
    /* 89 */ u"The file contains invalid XML. Excel can sometimes create those files (normally when there is a button or object with a carriage return in its text), and the XmlReader in .NET 3.5 can't read them. You should be able to read this file in .NET 4.0",
    /* 90 */ u"Sheet \"{0}\" has already been processed and can't be read again.",
    /* 91 */ u"The file has an invalid name.",
    /* 92 */ u"The file has an invalid formula.",
    /* 93 */ u"The file has an invalid format.",
    /* 94 */ u"There is more than one custom property with the same id \"{0}\". Every custom property must have an unique id.",
    /* 95 */ u"The id \"{0}\" for the custom property \"{1}\" is invalid. It must be bigger than 1.",
    /* 96 */ u"The value at cell \"{0}\" must be a string. Table headers can't have formulas or numbers or be empty.",
    /* 97 */ u"Cells used for table headers must be unique ignoring the case. The cells {0} and {1} have the same value.",
    /* 98 */ u"The name \"{0}\" is not valid for a table. Make sure the name starts with a letter or underscore, contains only valid characters, and it doesn't conflict with existing names or cell references.",
    /* 99 */ u"The number of columns for table \"{0}\" is different from the number of columns in the table range.",
};

// Entry 0 is the text for the absence of an error. Because an index outside the table is answered
// with entry 0, a bad index such as -1 reads here as "No error was found." instead of as an
// internal error. The texts have no placeholders, so they can be shown without formatting.
const char16_t* const kCondFmt[14] = {
    /* 0 */ u"No error was found.",
    /* 1 */ u"There are no ranges.",
    /* 2 */ u"There are no rules.",
    /* 3 */ u"One range has a Top less than 0;",
    /* 4 */ u"One range has bottom bigger than the maximum rows allowed in a sheet.",
    /* 5 */ u"One range has the top bigger than the bottom.",
    /* 6 */ u"One range has a Left less than 0;",
    /* 7 */ u"One range has right bigger than the maximum columns allowed in a sheet.",
    /* 8 */ u"One range has the left bigger than the right.",
    /* 9 */ u"Priority must be bigger than 0.",
    /* 10 */ u"An iconset must have a list of values with a count of the number of icons -1. So if the iconset has 3 icons, the values must be 2.",
    /* 11 */ u"You can't specify an iconset of none. An iconset of none can only be used in custom icons.",
    /* 12 */ u"A color scale must have at least 2 values.",
    /* 13 */ u"The number of colors in the color scale must be the same as the number of values.",
};

// Plain words rather than errors. An index outside the table yields "Custom", which looks like a
// normal result, so a wrong index is harder to notice here than in the error tables.
const char16_t* const kMisc[4] = {
    /* 0 */ u"Custom",
    /* 1 */ u"Series",
    /* 2 */ u"AM",
    /* 3 */ u"PM",
};

// Tokens of the formula language, held as text so that they can be replaced like messages. Several
// positions share the same text: 5, 6, 7 and 14 are all ",", 3 and 31 are both "=", and the square
// brackets at 19 and 20 return at 37 and 38. An index therefore can't be recovered from a token by
// searching for it, and replacing one of the equal entries leaves its twins as they were.
// FormulaSyntaxCount also sizes the arrays in TMessageCaches, so a new token changes both places.
const char16_t* const kSyntax[39] = {
    /* 0 */ u"#",
    /* 1 */ u"TRUE",
    /* 2 */ u"FALSE",
    /* 3 */ u"=",
    /* 4 */ u".",
    /* 5 */ u",",
    /* 6 */ u",",
    /* 7 */ u",",
    /* 8 */ u"",
    /* 9 */ u"{",
    /* 10 */ u"}",
    /* 11 */ u"(",
    /* 12 */ u")",
    /* 13 */ u";",
    /* 14 */ u",",
    /* 15 */ u"$",
    /* 16 */ u":",
    /* 17 */ u"'",
    /* 18 */ u"!",
    /* 19 */ u"[",
    /* 20 */ u"]",
    /* 21 */ u"TABLE",
    /* 22 */ u"+",
    /* 23 */ u"-",
    /* 24 */ u"*",
    /* 25 */ u"/",
    /* 26 */ u"^",
    /* 27 */ u"%",
    /* 28 */ u"&",
    /* 29 */ u"<",
    /* 30 */ u"<=",
    /* 31 */ u"=",
    /* 32 */ u">=",
    /* 33 */ u">",
    /* 34 */ u"<>",
    /* 35 */ u"R",
    /* 36 */ u"C",
    /* 37 */ u"[",
    /* 38 */ u"]",
};

// Indexed by position 0 to 7, not by the error codes 0..43 that TMessageCaches::ErrorTexts uses.
// "#N/A" is at position 6, for instance, while an index of 42 is past the end and would be
// answered with entry 0, "#NULL!". A caller that holds an error code has to translate it to a
// position first.
const char16_t* const kCellError[8] = {
    u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!", u"#NAME?", u"#NUM!", u"#N/A", u"#GETTING_DATA",
};

// A view of one built-in array: it owns nothing and is cheap to return by value. The arrays have
// static storage duration, so the pointer stays valid for as long as the program runs.
struct TTable {
    // Both the slots and the characters they point to are read-only. A translation therefore can't
    // be written into the array and has to go through the replacement map.
    const char16_t* const* texts;
    // Exclusive upper bound for an index. It is stated separately from the array and is the one
    // limit the lookups check, so a count larger than the array would let an index read past its
    // end.
    int32_t count;
};

// The one place that ties a table identifier to its array and count; both the lookup and the
// replacement go through it, so they agree on which indices exist. It reads constants only and
// needs no lock.
TTable TableOf(TResTable table)
{
    // There is no default label, so a compiler with switch warnings enabled can point out an
    // enumerator that has no case here.
    switch (table) {
    case TResTable::ZvErr: return {kZvErr, ZvErrCount};
    case TResTable::XlsErr: return {kXlsErr, XlsErrCount};
    case TResTable::CondFmtError: return {kCondFmt, CondFmtErrorCount};
    case TResTable::ZvMessage: return {kMisc, ZvMessageCount};
    case TResTable::FormulaSyntax: return {kSyntax, FormulaSyntaxCount};
    // The count is a literal, unlike the named constants in the other cases, so it has to be
    // edited by hand whenever kCellError grows or shrinks.
    case TResTable::CellError: return {kCellError, 8};
    }
    // Reached when the value matches none of the cases, for example a number cast to the enum. A
    // count of 1 leaves 0 as the sole valid index: a lookup of index 7 is brought back to 0 and
    // gives "ZuraVez: Internal Error." unless a text was stored under that same table number.
    return {kZvErr, 1};
}

// One mutex for the whole replacement map, whatever the table. It is not recursive, so code that
// already holds it must not call LoadResStringLocked, ReplaceResString or
// RestoreDefaultResStrings, each of which locks it again.
std::mutex& MessageLock()
{
    // A function-local static is built on first use, and the language makes that first use
    // thread-safe. A lookup made from another module's static initialiser thus finds a finished
    // mutex, whatever order the modules are initialised in.
    static std::mutex lock;
    return lock;
}

// Replaced texts of a translated resource set, by table and index.
std::map<std::pair<int, int32_t>, std::u16string>& Replacements()
{
    // Starts empty and holds only texts that differ from the built-in set by an explicit call. The
    // key is the table number first and the index second, since the index alone repeats across
    // tables. Apart from the start-up call that merely creates it, the map is reached with
    // MessageLock held, and new code must do the same because std::map does not allow a search
    // during an insertion or a clear.
    static std::map<std::pair<int, int32_t>, std::u16string> replaced;
    // Handed out by reference, so callers change the shared map itself. The reference must not be
    // used once the lock has been released.
    return replaced;
}

// The message lock exists before any module can raise.
[[maybe_unused]] const bool kLockCreated = (MessageLock(), Replacements(), true);

} // namespace

// Despite its name, this takes the lock itself and expects the caller not to hold it. The search
// order is replacement first, then built-in text. The result is a copy made while the lock is
// held, so a later replacement or restore can't change or invalidate a string already handed out;
// returning a reference into the map would lose that. Example: the CellError table with index 1
// gives "#DIV/0!", while index 8 fails the test 8 < 8, becomes 0 and gives "#NULL!".
std::u16string LoadResStringLocked(TResString res)
{
    // Done before locking because it touches constants only, which keeps the locked section short.
    const TTable t = TableOf(res.Table);
    // Held until the function returns, so it covers the search as well as the copying of the found
    // text. Without it, another thread could erase the entry between the two.
    std::lock_guard guard(MessageLock());
    // A code outside its table is a programming error; answer the table's
    // code 0 rather than read past it.
    const int32_t index = res.Index >= 0 && res.Index < t.count ? res.Index : 0;
    // Binds to the live map and does not copy it, so it relies on the guard above.
    const auto& replaced = Replacements();
    // With no translation installed, this skips building a key and searching. It is a shortcut: a
    // search in an empty map would lead to the same built-in text.
    if (!replaced.empty()) {
        // Searches with the corrected index, not the one passed in. An out-of-range code therefore
        // receives the translated text of code 0 when there is one, and stays in the same language
        // as the rest. The cast is needed because the key stores the table as a plain int.
        const auto it = replaced.find({static_cast<int>(res.Table), index});
        // A miss is normal, since a translation may cover just some of the texts; the rest come
        // from the built-in table. What counts is that an entry exists, not what it contains, so
        // an empty replacement is returned as an empty string.
        if (it != replaced.end())
            return it->second;
    }
    // Builds a new string from the literal up to its terminating zero, which requires a non-null
    // pointer in the slot. The index is at least 0 and below the count here, as 0 itself is valid
    // in each table.
    return t.texts[index];
}

// Stores a translated text that later lookups of the same table and index will return. The text is
// taken as it comes: placeholders are not compared with those of the built-in text, so a
// translator's caller must keep them matching. An index outside the table is dropped without
// notice, and the caller gets no result to tell it so. Strings copied out earlier, such as those a
// cache keeps, do not follow the change.
void ReplaceResString(TResString res, std::u16string text)
{
    // Only the count is used here; the built-in text itself is left untouched and becomes visible
    // again after a restore.
    const TTable t = TableOf(res.Table);
    // Rejects a bad index instead of turning it into 0 as the lookup does. Correcting it here
    // would overwrite the text of code 0, the one that stands in for unknown codes. For CellError,
    // indices 0 to 7 pass, while -1 and 8 are ignored.
    if (res.Index < 0 || res.Index >= t.count)
        return;
    // Taken after the range check, which reads nothing shared, so a rejected call does not wait
    // for other threads.
    std::lock_guard guard(MessageLock());
    // Inserts a new entry or overwrites the present one, so the last call for a given table and
    // index wins. The text was received by value and is moved into the map, which spares a second
    // copy. The key must be built just as in the lookup, table number first, or the entry would
    // not be found.
    Replacements()[{static_cast<int>(res.Table), res.Index}] = std::move(text);
}

// Goes back to the built-in texts for all tables at once; there is no way here to undo a single
// replacement. To switch from one translation to another, call this before storing the new texts,
// otherwise entries that the new set lacks would keep the old language.
void RestoreDefaultResStrings()
{
    // Guards this one step only. A lookup on another thread sees the map either before or after
    // the clearing, but a switch made of a restore and many replacements is not one unit, and
    // lookups in between may return a mix of texts.
    std::lock_guard guard(MessageLock());
    // Destroys the stored strings. Lookups return copies, so texts already in a caller's hands
    // remain valid.
    Replacements().clear();
}

// The numeric value of the enumerator is the index into kZvErr, so enum and array must keep the
// same order. Value 2 gives "There is no open file."; value 3 gives a text that still contains
// {0}, for the caller to fill in.
std::u16string ZvErrText(ZvErr code) { return LoadResStringLocked({TResTable::ZvErr, static_cast<int32_t>(code)}); }
// Same scheme for kXlsErr: value 84 gives "The file has zero bytes." The two error enums are
// separate parameter types, and the table is fixed here, so a code can't be paired with the wrong
// array by accident.
std::u16string XlsErrText(XlsErr code) { return LoadResStringLocked({TResTable::XlsErr, static_cast<int32_t>(code)}); }
// Takes the code of a conditional format check, where 0 is a valid value with its own text. A
// caller that wants to raise an error should test for 0 first, since this function returns a
// sentence for it too.
std::u16string CondFmtErrorText(CondFmtError code)
{
    // The value is passed on unchecked; the range test in LoadResStringLocked deals with numbers
    // that have no entry.
    return LoadResStringLocked({TResTable::CondFmtError, static_cast<int32_t>(code)});
}
// Returns words for display, such as "AM" for value 2 and "PM" for value 3. They can be translated
// like the errors, so code should compare the enum value and not the returned text.
std::u16string ZvMessageText(ZvMessage code)
{
    // Each call looks the word up again under the lock, so a replacement made in the meantime
    // shows up at once.
    return LoadResStringLocked({TResTable::ZvMessage, static_cast<int32_t>(code)});
}

} // namespace zv
