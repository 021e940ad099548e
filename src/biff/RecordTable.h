#pragma once
// The one table of the BIFF8 record ids, with the older forms BIFF2-4
// worksheets use (names ending in the version), sorted by id: the id, the name the
// code uses (R rows, which become the IdName constants), the name as the
// format documents it (a UTF-16 literal), and the record's class for the loader:
//   Cell      a cell-level record of a sheet (cells, formulas, rows)
//   Continue  carries on the record before it
//   Dropped   an index or cache the model rebuilds, or an external cache it
//             does not keep: read and dropped
//   Other     placed by the dispatcher or kept as read
// Expand it with ZV_BIFF_RECORDS(R, N), R(id, name, docName, class) and
// N(id, docName, class) being macros of the caller.

#define ZV_BIFF_RECORDS(R, N) \
    R(0x0001, BlankBiff2, u"BLANK", Other) \
    R(0x0002, IntegerBiff2, u"INTEGER", Other) \
    R(0x0003, NumberBiff2, u"NUMBER", Other) \
    R(0x0004, LabelBiff2, u"LABEL", Other) \
    R(0x0005, BoolErrBiff2, u"BOOLERR", Other) \
    R(0x0006, Formula, u"FORMULA", Cell) \
    R(0x0007, StringBiff2, u"STRING", Other) \
    R(0x0008, RowBiff2, u"ROW", Other) \
    R(0x000A, Eof, u"EOF", Other) \
    R(0x000C, CalcCount, u"CALCCOUNT", Other) \
    R(0x000D, CalcMode, u"CALCMODE", Other) \
    N(0x000E, u"PRECISION", Other) \
    R(0x000F, RefMode, u"REFMODE", Other) \
    R(0x0010, Delta, u"DELTA", Other) \
    R(0x0011, Iteration, u"ITERATION", Other) \
    N(0x0012, u"PROTECT", Other) \
    N(0x0013, u"PASSWORD", Other) \
    R(0x0014, Header, u"HEADER", Other) \
    R(0x0015, Footer, u"FOOTER", Other) \
    R(0x0017, ExternSheet, u"EXTERNSHEET", Other) \
    R(0x0018, Name, u"NAME", Other) \
    N(0x0019, u"WINDOWPROTECT", Other) \
    R(0x001A, VPageBreaks, u"VERTICALPAGEBREAKS", Other) \
    R(0x001B, HPageBreaks, u"HORIZONTALPAGEBREAKS", Other) \
    R(0x001C, Note, u"NOTE", Other) \
    R(0x001D, Selection, u"SELECTION", Other) \
    R(0x001E, FormatBiff2, u"FORMAT", Other) \
    R(0x0020, ColumnDefaultBiff2, u"COLUMNDEFAULT", Other) \
    R(0x0021, Array, u"ARRAY", Cell) \
    R(0x0022, DateMode, u"DATEMODE", Other) \
    R(0x0023, ExternName, u"EXTERNNAME", Other) \
    R(0x0024, ColWidthBiff2, u"COLWIDTH", Other) \
    R(0x0025, DefaultRowHeightBiff2, u"DEFAULTROWHEIGHT", Other) \
    R(0x0026, LeftMargin, u"LEFTMARGIN", Other) \
    R(0x0027, RightMargin, u"RIGHTMARGIN", Other) \
    R(0x0028, TopMargin, u"TOPMARGIN", Other) \
    R(0x0029, BottomMargin, u"BOTTOMMARGIN", Other) \
    R(0x002A, PrintHeaders, u"PRINTHEADERS", Other) \
    R(0x002B, PrintGridLines, u"PRINTGRIDLINES", Other) \
    R(0x002F, FilePass, u"FILEPASS", Other) \
    R(0x0031, Font, u"FONT", Other) \
    R(0x0032, Font2Biff2, u"FONT2", Other) \
    N(0x0033, u"PRINTSIZE", Other) \
    R(0x0036, TableOpBiff2, u"TABLEOP", Other) \
    R(0x0037, TableOp2Biff2, u"TABLEOP2", Other) \
    R(0x003C, Continue, u"CONTINUE", Continue) \
    R(0x003D, Window1, u"WINDOW1", Other) \
    R(0x003E, Window2Biff2, u"WINDOW2", Other) \
    N(0x0040, u"BACKUP", Other) \
    R(0x0041, Pane, u"PANE", Other) \
    R(0x0042, CodePage, u"CODEPAGE", Other) \
    R(0x0043, XFBiff2, u"XF", Other) \
    R(0x0044, IxfeBiff2, u"IXFE", Other) \
    R(0x0045, FontColorBiff2, u"FONTCOLOR", Other) \
    R(0x004D, Pls, u"PLS", Other) \
    R(0x0050, DCon, u"DCON", Other) \
    R(0x0051, DConRef, u"DCONREF", Other) \
    R(0x0052, DConName, u"DCONNAME", Other) \
    R(0x0055, DefColWidth, u"DEFCOLWIDTH", Other) \
    R(0x0059, Xct, u"XCT", Other) \
    R(0x005A, Crn, u"CRN", Other) \
    R(0x005B, FileSharing, u"FILESHARING", Other) \
    R(0x005C, WriteAccess, u"WRITEACCESS", Other) \
    R(0x005D, Obj, u"OBJ", Other) \
    R(0x005F, SaveRecalc, u"SAVERECALC", Other) \
    N(0x0060, u"TEMPLATE", Other) \
    R(0x0061, Intl, u"INTL", Other) \
    N(0x0063, u"OBJPROTECT", Other) \
    R(0x007D, ColInfo, u"COLINFO", Other) \
    R(0x007F, ImData, u"IMDATA", Other) \
    R(0x0080, Guts, u"GUTS", Other) \
    R(0x0081, WsBool, u"WSBOOL", Other) \
    R(0x0082, GridSet, u"GRIDSET", Other) \
    R(0x0083, HCenter, u"HCENTER", Other) \
    R(0x0084, VCenter, u"VCENTER", Other) \
    R(0x0085, BoundSheet, u"BOUNDSHEET", Other) \
    R(0x0086, WriteProt, u"WRITEPROT", Other) \
    R(0x008C, Country, u"COUNTRY", Other) \
    N(0x008D, u"HIDEOBJ", Other) \
    R(0x0090, Sort, u"SORT", Other) \
    R(0x0092, Palette, u"PALETTE", Other) \
    R(0x0097, Sync, u"SYNC", Other) \
    R(0x0098, Lpr, u"LPR", Other) \
    R(0x0099, StandardWidth, u"STANDARDWIDTH", Other) \
    R(0x009A, FnGroupName, u"FNGROUPNAME", Other) \
    N(0x009B, u"FILTERMODE", Other) \
    R(0x009C, FnGroupCount, u"FNGROUPCOUNT", Other) \
    R(0x009D, AutoFilterInfo, u"AUTOFILTERINFO", Other) \
    R(0x009E, AutoFilter, u"AUTOFILTER", Other) \
    R(0x00A0, Scl, u"SCL", Other) \
    R(0x00A1, Setup, u"SETUP", Other) \
    R(0x00AB, Gcw, u"GCW", Other) \
    R(0x00AE, ScenMan, u"SCENMAN", Other) \
    R(0x00AF, Scenario, u"SCENARIO", Other) \
    R(0x00B0, SxView, u"SXVIEW", Other) \
    R(0x00B1, SxVd, u"SXVD", Other) \
    R(0x00B2, SxVi, u"SXVI", Other) \
    R(0x00B4, SxIvd, u"SXIVD", Other) \
    R(0x00B5, SxLi, u"SXLI", Other) \
    R(0x00B6, SxPi, u"SXPI", Other) \
    R(0x00B8, DocRoute, u"DOCROUTE", Other) \
    R(0x00B9, RecipName, u"RECIPNAME", Other) \
    R(0x00BD, MulRk, u"MULRK", Cell) \
    R(0x00BE, MulBlank, u"MULBLANK", Cell) \
    N(0x00C1, u"MMS", Other) \
    R(0x00C5, SxDi, u"SXDI", Other) \
    R(0x00CD, SxString, u"SXSTRING", Other) \
    R(0x00D0, SxTbl, u"SXTBL", Other) \
    R(0x00D1, SxTbRgiItm, u"SXTBRGIITM", Other) \
    R(0x00D2, SxTbPg, u"SXTBPG", Other) \
    N(0x00D3, u"OBPROJ", Other) \
    R(0x00D5, SxIdStm, u"SXIDSTM", Other) \
    R(0x00D6, RString, u"RSTRING", Cell) \
    N(0x00D7, u"DBCELL", Dropped) \
    R(0x00DA, BookBool, u"BOOKBOOL", Other) \
    R(0x00DC, ParamQry, u"PARAMQRY", Other) \
    N(0x00DD, u"SCENPROTECT", Other) \
    R(0x00DE, OleSize, u"OLESIZE", Other) \
    R(0x00E0, XF, u"XF", Other) \
    R(0x00E1, InterfaceHdr, u"INTERFACEHDR", Other) \
    R(0x00E2, InterfaceEnd, u"INTERFACEEND", Other) \
    R(0x00E3, SxVs, u"SXVS", Other) \
    R(0x00E5, MergeCells, u"MERGECELLS", Other) \
    R(0x00E9, Bitmap, u"BITMAP", Other) \
    R(0x00EB, DrawingGroup, u"MSODRAWINGGROUP", Other) \
    R(0x00EC, Drawing, u"MSODRAWING", Other) \
    N(0x00ED, u"MSODRAWINGSELECTION", Dropped) \
    N(0x00EF, u"PHONETICINFO", Dropped) \
    R(0x00F0, SxRule, u"SXRULE", Other) \
    R(0x00F1, SxEx, u"SXEX", Other) \
    R(0x00F2, SxFilt, u"SXFILT", Other) \
    R(0x00F4, SxDxf, u"SXDXF", Other) \
    R(0x00F5, SxItm, u"SXITM", Other) \
    R(0x00F7, SxSelect, u"SXSELECT", Other) \
    R(0x00FB, SxFormat, u"SXFORMAT", Other) \
    R(0x00FC, Sst, u"SST", Other) \
    R(0x00FD, LabelSst, u"LABELSST", Cell) \
    N(0x00FF, u"EXTSST", Dropped) \
    R(0x0100, SxVdEx, u"SXVDEX", Other) \
    N(0x013D, u"TABID", Other) \
    R(0x013F, RRSort, u"RRSORT", Other) \
    R(0x015F, LabelRanges, u"LABELRANGES", Other) \
    N(0x0160, u"USESELFS", Other) \
    N(0x0161, u"DSF", Dropped) \
    R(0x01A9, UserBView, u"USERBVIEW", Other) \
    R(0x01AA, UsersViewBegin, u"USERSVIEWBEGIN", Other) \
    R(0x01AB, UsersViewEnd, u"USERSVIEWEND", Other) \
    R(0x01AD, Qsi, u"QSI", Other) \
    R(0x01AE, SupBook, u"SUPBOOK", Other) \
    N(0x01AF, u"PROT4REV", Other) \
    R(0x01B0, CondFmt, u"CONDFMT", Other) \
    R(0x01B1, CF, u"CF", Other) \
    R(0x01B2, Dval, u"DVAL", Other) \
    R(0x01B5, DConBin, u"DCONBIN", Other) \
    R(0x01B6, Txo, u"TXO", Other) \
    N(0x01B7, u"REFRESHALL", Other) \
    R(0x01B8, HLink, u"HLINK", Other) \
    R(0x01B9, Lel, u"LEL", Other) \
    R(0x01BA, CodeName, u"CODENAME", Other) \
    R(0x01BC, Prot4RevPass, u"PROT4REVPASS", Other) \
    R(0x01BD, ObNoMacros, u"OBNOMACROS", Other) \
    R(0x01BE, Dv, u"DV", Other) \
    R(0x01C0, Excel9File, u"EXCEL9FILE", Other) \
    R(0x01C1, RecalcId, u"RECALCID", Other) \
    N(0x01C2, u"ENTEXU2", Dropped) \
    R(0x0200, Dimensions, u"DIMENSIONS", Other) \
    R(0x0201, Blank, u"BLANK", Cell) \
    R(0x0203, Number, u"NUMBER", Cell) \
    R(0x0204, Label, u"LABEL", Cell) \
    R(0x0205, BoolErr, u"BOOLERR", Cell) \
    R(0x0206, FormulaBiff3, u"FORMULA", Other) \
    R(0x0207, String, u"STRING", Cell) \
    R(0x0208, Row, u"ROW", Cell) \
    N(0x020B, u"INDEX", Dropped) \
    R(0x0218, NameBiff3, u"NAME", Other) \
    R(0x0221, Array2, u"ARRAY", Cell) \
    R(0x0223, ExternName2, u"EXTERNNAME", Other) \
    R(0x0225, DefaultRowHeight, u"DEFAULTROWHEIGHT", Other) \
    R(0x0231, FontBiff3, u"FONT", Other) \
    R(0x0236, Table, u"TABLE", Cell) \
    R(0x023E, Window2, u"WINDOW2", Other) \
    R(0x0243, XFBiff3, u"XF", Other) \
    R(0x027E, Rk, u"RK", Cell) \
    R(0x0293, Style, u"STYLE", Other) \
    R(0x0406, Formula2, u"FORMULA", Cell) \
    R(0x0418, BigName, u"BIGNAME", Other) \
    R(0x041E, Format, u"FORMAT", Other) \
    R(0x043C, ContinueBigName, u"CONTINUEBIGNAME", Continue) \
    R(0x0443, XFBiff4, u"XF", Other) \
    R(0x04BC, ShrFmla, u"SHRFMLA", Cell) \
    R(0x0800, HLinkTooltip, u"HLINKTOOLTIP", Other) \
    R(0x0801, WebPub, u"WEBPUB", Other) \
    R(0x0802, QsiSxTag, u"QSISXTAG", Other) \
    N(0x0803, u"DBQUERYEXT", Other) \
    N(0x0804, u"EXTSTRING", Other) \
    N(0x0805, u"TXTQUERY", Other) \
    N(0x0806, u"QSIR", Other) \
    R(0x0807, Qsif, u"QSIF", Other) \
    R(0x0809, Bof, u"BOF", Other) \
    R(0x080A, OleDbConn, u"OLEDBCONN", Other) \
    R(0x080B, WOpt, u"WOPT", Other) \
    R(0x080C, SxViewEx, u"SXVIEWEX", Other) \
    N(0x080D, u"SXTH", Other) \
    N(0x080E, u"SXPIEX", Other) \
    N(0x080F, u"SXVDTEX", Other) \
    R(0x0810, SxViewEx9, u"SXVIEWEX9", Other) \
    R(0x0812, ContinueFrt, u"CONTINUEFRT", Continue) \
    R(0x0813, RealTimeData, u"REALTIMEDATA", Other) \
    R(0x0850, ChartFrtInfo, u"CHARTFRTINFO", Other) \
    R(0x0858, SxViewLink, u"SXVIEWLINK", Other) \
    R(0x0859, PivotChartBits, u"PIVOTCHARTBITS", Other) \
    R(0x0862, SheetExt, u"SHEETEXT", Other) \
    N(0x0863, u"BOOKEXT", Other) \
    R(0x0864, SxAddl, u"SXADDL", Other) \
    R(0x0866, HeaderFooterImage, u"HEADERFOOTERIMAGE", Other) \
    N(0x0867, u"FEATHDR", Other) \
    R(0x0868, Feat, u"FEAT", Other) \
    N(0x086B, u"DATALABEXTCONTENTS", Other) \
    R(0x0871, FeatHdr11, u"FEATHDR11", Other) \
    R(0x0872, Feat11, u"FEAT11", Other) \
    R(0x0874, DropDownObjIds, u"DROPDOWNOBJIDS", Other) \
    R(0x0875, ContinueFrt11, u"CONTINUEFRT11", Continue) \
    R(0x0876, DConn, u"DCONN", Other) \
    R(0x0877, List12, u"LIST12", Other) \
    R(0x0878, Feat12, u"FEAT12", Other) \
    R(0x0879, CondFmt12, u"CONDFMT12", Other) \
    R(0x087A, CF12, u"CF12", Other) \
    R(0x087B, CFEx, u"CFEX", Other) \
    R(0x087C, XFCrc, u"XFCRC", Other) \
    R(0x087D, XFExt, u"XFEXT", Other) \
    R(0x087E, AutoFilter12, u"AUTOFILTER12", Other) \
    R(0x087F, ContinueFrt12, u"CONTINUEFRT12", Continue) \
    R(0x0881, SxAddl12, u"SXADDL12", Other) \
    R(0x0884, MdtInfo, u"MDTINFO", Other) \
    N(0x0885, u"MDXSTR", Other) \
    N(0x0886, u"MDXTUPLE", Other) \
    N(0x0887, u"MDXSET", Other) \
    N(0x0888, u"MDXPROP", Other) \
    N(0x0889, u"MDXKPI", Other) \
    R(0x088A, Mdb, u"MDB", Other) \
    R(0x088B, Plv, u"PLV", Other) \
    R(0x088C, Compat12, u"COMPAT12", Other) \
    R(0x088D, Dxf, u"DXF", Other) \
    R(0x088E, TableStyles, u"TABLESTYLES", Other) \
    R(0x088F, TableStyle, u"TABLESTYLE", Other) \
    R(0x0890, TableStyleElement, u"TABLESTYLEELEMENT", Other) \
    R(0x0892, StyleExt, u"STYLEEXT", Other) \
    R(0x0894, NameCmt, u"NAMECMT", Other) \
    R(0x0895, SortData, u"SORTDATA", Other) \
    R(0x0896, Theme, u"THEME", Other) \
    R(0x0897, GuidTypeLib, u"GUIDTYPELIB", Other) \
    R(0x0898, FnGrp12, u"FNGRP12", Other) \
    R(0x089A, MtrSettings, u"MTRSETTINGS", Other) \
    R(0x089B, CompressPictures, u"COMPRESSPICTURES", Other) \
    N(0x089C, u"HEADERFOOTER", Other) \
    N(0x089D, u"CRTLAYOUT12", Other) \
    N(0x089E, u"CRTMLFRT", Other) \
    R(0x089F, CrtMlFrtContinue, u"CRTMLFRTCONTINUE", Continue) \
    R(0x08A3, ForceFullCalculation, u"FORCEFULLCALCULATION", Other) \
    N(0x08A4, u"SHAPEPROPSSTREAM", Other) \
    R(0x08A7, CrtLayout12A, u"CRTLAYOUT12A", Other) \
    N(0x1001, u"UNITS", Other) \
    R(0x1002, Chart, u"CHART", Other) \
    N(0x1003, u"SERIES", Other) \
    N(0x1006, u"DATAFORMAT", Other) \
    N(0x1007, u"LINEFORMAT", Other) \
    N(0x1009, u"MARKERFORMAT", Other) \
    N(0x100A, u"AREAFORMAT", Other) \
    N(0x100B, u"PIEFORMAT", Other) \
    N(0x100C, u"ATTACHEDLABEL", Other) \
    N(0x100D, u"SERIESTEXT", Other) \
    N(0x1014, u"CHARTFORMAT", Other) \
    N(0x1015, u"LEGEND", Other) \
    N(0x1017, u"BAR", Other) \
    N(0x1018, u"LINE", Other) \
    N(0x1019, u"PIE", Other) \
    N(0x101A, u"AREA", Other) \
    N(0x101B, u"SCATTER", Other) \
    N(0x101C, u"CHARTLINE", Other) \
    N(0x101D, u"AXIS", Other) \
    N(0x101E, u"TICK", Other) \
    N(0x101F, u"VALUERANGE", Other) \
    N(0x1020, u"CATSERRANGE", Other) \
    N(0x1021, u"AXISLINEFORMAT", Other) \
    N(0x1024, u"DEFAULTTEXT", Other) \
    N(0x1025, u"TEXT", Other) \
    N(0x1026, u"FONTX", Other) \
    N(0x1027, u"OBJECTLINK", Other) \
    N(0x1032, u"FRAME", Other) \
    N(0x1033, u"BEGIN", Other) \
    N(0x1034, u"END", Other) \
    N(0x1035, u"PLOTAREA", Other) \
    N(0x103A, u"CHART3D", Other) \
    N(0x103D, u"DROPBAR", Other) \
    N(0x103E, u"RADAR", Other) \
    N(0x103F, u"SURF", Other) \
    N(0x1041, u"AXISPARENT", Other) \
    N(0x1043, u"LEGENDEXCEPTION", Other) \
    N(0x1044, u"SHTPROPS", Other) \
    R(0x1048, SBaseRef, u"SBASEREF", Other) \
    N(0x104A, u"SERPARENT", Other) \
    N(0x104E, u"IFMTRECORD", Other) \
    N(0x104F, u"POS", Other) \
    N(0x1050, u"ALRUNS", Other) \
    N(0x1051, u"BRAI", Other) \
    N(0x105B, u"SERAUXERRBAR", Other) \
    R(0x105C, ClrtClient, u"CLRTCLIENT", Other) \
    N(0x105D, u"SERFMT", Other) \
    N(0x1060, u"FBI", Dropped) \
    N(0x1062, u"AXCEXT", Other) \
    N(0x1064, u"PLOTGROWTH", Other) \
    R(0x1065, SIIndex, u"SIINDEX", Other) \
    N(0x1066, u"GELFRAME", Other) \
    N(0x1068, u"FBI2", Dropped)
