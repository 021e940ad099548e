// Made once with Apache POI 4.0.1 from Debian (libapache-poi-java): the view,
// page setup, header, footer and page-break lines of tools/wbdump for each
// sheet of each workbook, from the records POI reads for the sheet (records
// of custom views left out), with the defaults a spreadsheet application
// shows where a record is missing or says its printer data are not valid.
// It sits in POI's own package to reach the sheet's record list. Run from
// the source folder:
//   javac -cp /usr/share/java/poi.jar -d /tmp/vp tests/data/wbdump/ViewsAndPrint.java
//   java -cp /usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/tmp/vp \
//       org.apache.poi.hssf.usermodel.ViewsAndPrint tests/data/biff8/*.xls > tests/data/wbdump/views-xls.tsv
package org.apache.poi.hssf.usermodel;

import java.io.*;
import java.util.*;
import org.apache.poi.hssf.record.*;
import org.apache.poi.hssf.record.aggregates.RecordAggregate;
import org.apache.poi.ss.util.CellReference;

public class ViewsAndPrint {
    static String esc(String t) {
        return t.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n");
    }

    static String cell(int row, int col) { return new CellReference(row, col).formatAsString(); }

    static String range(int top, int left, int bottom, int right) {
        return top == bottom && left == right ? cell(top, left) : cell(top, left) + ":" + cell(bottom, right);
    }

    static String num(double v) {
        String s = String.format(Locale.ROOT, "%.15g", v);
        // As C's %g: no trailing zeros, no exponent for these values.
        if (s.contains(".")) s = s.replaceAll("0+$", "").replaceAll("\\.$", "");
        return s;
    }

    static String flag(boolean b) { return b ? "1" : "0"; }

    static class Records {
        WindowTwoRecord window2; SCLRecord scl; PaneRecord pane; List<byte[]> selections = new ArrayList<>();
        PrintSetupRecord setup; Double left, right, top, bottom; boolean hcenter, vcenter, grid, headings, fit;
        String header = "", footer = ""; List<Integer> hbreaks = new ArrayList<>(), vbreaks = new ArrayList<>();
    }

    public static void main(String[] args) throws Exception {
        for (String path : args) {
            System.out.println("#file\t" + path.replaceFirst("^.*tests/data/", ""));
            HSSFWorkbook wb = new HSSFWorkbook(new FileInputStream(path));
            for (int s = 0; s < wb.getNumberOfSheets(); s++) dump(wb.getSheetName(s), wb.getSheetAt(s));
        }
    }

    static void dump(String name, HSSFSheet sheet) {
        Records r = new Records();
        int[] depth = {0}, bof = {0};
        sheet.getSheet().visitContainedRecords(new RecordAggregate.RecordVisitor() {
            public void visitRecord(org.apache.poi.hssf.record.Record rec) {
                // An embedded chart's substream is not the sheet's.
                if (rec instanceof BOFRecord) { bof[0]++; return; }
                if (rec instanceof EOFRecord) { bof[0]--; return; }
                if (bof[0] > 1) return;
                if (rec instanceof UserSViewBegin) { depth[0]++; return; }
                if (rec instanceof UserSViewEnd) { depth[0]--; return; }
                if (depth[0] > 0) return;
                if (rec instanceof WindowTwoRecord) r.window2 = (WindowTwoRecord) rec;
                else if (rec instanceof SCLRecord) r.scl = (SCLRecord) rec;
                else if (rec instanceof PaneRecord) r.pane = (PaneRecord) rec;
                else if (rec instanceof SelectionRecord) r.selections.add(((SelectionRecord) rec).serialize());
                else if (rec instanceof PrintSetupRecord) r.setup = (PrintSetupRecord) rec;
                else if (rec instanceof LeftMarginRecord) r.left = ((LeftMarginRecord) rec).getMargin();
                else if (rec instanceof RightMarginRecord) r.right = ((RightMarginRecord) rec).getMargin();
                else if (rec instanceof TopMarginRecord) r.top = ((TopMarginRecord) rec).getMargin();
                else if (rec instanceof BottomMarginRecord) r.bottom = ((BottomMarginRecord) rec).getMargin();
                else if (rec instanceof HCenterRecord) r.hcenter = ((HCenterRecord) rec).getHCenter();
                else if (rec instanceof VCenterRecord) r.vcenter = ((VCenterRecord) rec).getVCenter();
                else if (rec instanceof PrintGridlinesRecord) r.grid = ((PrintGridlinesRecord) rec).getPrintGridlines();
                else if (rec instanceof PrintHeadersRecord) r.headings = ((PrintHeadersRecord) rec).getPrintHeaders();
                // POI's own getter reads the flag from the other byte.
                else if (rec instanceof WSBoolRecord) r.fit = (rec.serialize()[5] & 0x01) != 0;
                else if (rec instanceof HeaderRecord) r.header = ((HeaderRecord) rec).getText();
                else if (rec instanceof FooterRecord) r.footer = ((FooterRecord) rec).getText();
                else if (rec instanceof PageBreakRecord) {
                    List<Integer> list = rec instanceof HorizontalPageBreakRecord ? r.hbreaks : r.vbreaks;
                    for (Iterator<PageBreakRecord.Break> it = ((PageBreakRecord) rec).getBreaksIterator(); it.hasNext();) {
                        // POI keeps the row or column before the break.
                        int key = it.next().main + 1;
                        if (!list.contains(key)) list.add(key);
                    }
                }
            }
        }, 0);
        String n = esc(name);
        // The view.
        int zoom = 100;
        if (r.scl != null && r.scl.getDenominator() != 0)
            zoom = (int) Math.rint((r.scl.getNumerator() & 0xFFFF) * 100.0 / (r.scl.getDenominator() & 0xFFFF));
        WindowTwoRecord w = r.window2;
        int options = w == null ? 0xB6 : w.getOptions() & 0xFFFF;
        boolean frozen = (options & 0x08) != 0 && r.pane != null;
        String frozenCell = "", split = "";
        int pane = 3;
        if (r.pane != null) {
            int x = r.pane.getX() & 0xFFFF, y = r.pane.getY() & 0xFFFF;
            if (frozen && (x > 0 || y > 0)) {
                frozenCell = cell(y, x);
                pane = x > 0 && y > 0 ? 0 : y > 0 ? 2 : 1;
            } else if (!frozen && (x > 0 || y > 0)) split = x + "," + y;
        }
        StringBuilder sel = new StringBuilder();
        for (byte[] b : r.selections) {
            if ((b[4] & 0xFF) != pane) continue;  // after the 4-byte record header
            int count = (b[11] & 0xFF) | (b[12] & 0xFF) << 8;
            for (int i = 0; i < count; i++) {
                int at = 13 + 6 * i;
                int top = (b[at] & 0xFF) | (b[at + 1] & 0xFF) << 8, bottom = (b[at + 2] & 0xFF) | (b[at + 3] & 0xFF) << 8;
                int left = b[at + 4] & 0xFF, right = b[at + 5] & 0xFF;
                sel.append(sel.length() == 0 ? "" : ",").append(range(top, left, bottom, right));
            }
        }
        if (sel.length() == 0) sel.append("A1");
        String kind = (options & 0x800) != 0 ? "pagebreak" : "normal";
        int topRow = w == null ? 0 : w.getTopRow() & 0xFFFF, leftCol = w == null ? 0 : w.getLeftCol() & 0xFFFF;
        System.out.println(String.join("\t", "view", n, "" + zoom, kind, frozenCell, split, cell(topRow, leftCol),
                sel, flag((options & 2) != 0), flag((options & 4) != 0), flag((options & 1) != 0),
                flag((options & 0x10) != 0), flag((options & 0x40) != 0)));
        // The page setup; without valid printer data the printer fields read
        // as the application's defaults.
        PrintSetupRecord p = r.setup;
        boolean invalid = p == null || (p.getOptions() & 0x04) != 0;
        int paper = invalid ? 0 : p.getPaperSize() & 0xFFFF;
        int scale = invalid ? 100 : p.getScale() & 0xFFFF;
        if (scale < 1) scale = 100;
        boolean landscape = !invalid && (p.getOptions() & 0x02) == 0;
        int wide = p == null ? 1 : p.getFitWidth() & 0xFFFF, tall = p == null ? 1 : p.getFitHeight() & 0xFFFF;
        String start = p != null && (p.getOptions() & 0x80) != 0 ? "" + p.getPageStart() : "";
        double hm = p == null ? 0.5 : p.getHeaderMargin(), fm = p == null ? 0.5 : p.getFooterMargin();
        double side = 0.7480314960629921, tb = 0.984251968503937;
        System.out.println(String.join("\t", "pagesetup", n, "" + paper, landscape ? "landscape" : "portrait", "" + scale,
                flag(r.fit), "" + wide, "" + tall, start, num(r.left == null ? side : r.left),
                num(r.right == null ? side : r.right), num(r.top == null ? tb : r.top), num(r.bottom == null ? tb : r.bottom),
                num(hm), num(fm), flag(r.hcenter), flag(r.vcenter), flag(r.grid), flag(r.headings)));
        // Headers and footers in sections as POI splits them.
        if (!r.header.isEmpty()) {
            HSSFHeader h = sheet.getHeader();
            System.out.println(String.join("\t", "header", n, "odd", esc(h.getLeft()), esc(h.getCenter()), esc(h.getRight())));
        }
        if (!r.footer.isEmpty()) {
            HSSFFooter f = sheet.getFooter();
            System.out.println(String.join("\t", "footer", n, "odd", esc(f.getLeft()), esc(f.getCenter()), esc(f.getRight())));
        }
        Collections.sort(r.hbreaks);
        Collections.sort(r.vbreaks);
        for (int b : r.hbreaks) System.out.println("pagebreak\t" + n + "\trow\t" + b);
        for (int b : r.vbreaks) System.out.println("pagebreak\t" + n + "\tcol\t" + b);
    }
}
