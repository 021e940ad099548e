// Made once with Apache POI 4.0.1 from Debian (libapache-poi-java): the
// comment boxes of every sheet, by the comment's cell, with the cells of the
// box's anchor (A1:B2 form) as POI reads the comment's client anchor.
// Run from the source folder:
//   javac -cp /usr/share/java/poi.jar tests/data/wbdump/CommentBoxes.java -d /tmp
//   java -cp /usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-io.jar:/usr/share/java/commons-codec.jar:/tmp CommentBoxes tests/data/biff8/*.xls > tests/data/wbdump/commentboxes.tsv
import java.io.*;
import java.util.*;
import org.apache.poi.hssf.usermodel.*;
import org.apache.poi.ss.util.CellAddress;
import org.apache.poi.ss.util.CellRangeAddress;

public class CommentBoxes {
    public static void main(String[] args) throws Exception {
        for (String path : args) {
            String name = new File(path).getName();
            try (FileInputStream in = new FileInputStream(path)) {
                HSSFWorkbook wb = new HSSFWorkbook(in);
                for (int i = 0; i < wb.getNumberOfSheets(); ++i) {
                    HSSFSheet sh = wb.getSheetAt(i);
                    TreeMap<CellAddress, HSSFComment> comments = new TreeMap<>(sh.getCellComments());
                    for (Map.Entry<CellAddress, HSSFComment> e : comments.entrySet()) {
                        HSSFClientAnchor a = (HSSFClientAnchor) e.getValue().getAnchor();
                        String box = new CellRangeAddress(a.getRow1(), a.getRow2(), a.getCol1(), a.getCol2()).formatAsString();
                        System.out.printf("%s\t%s\t%s\t%s%n", name, sh.getSheetName(), e.getKey().formatAsString(), box);
                    }
                }
            } catch (Exception ex) {
                System.out.printf("%s\terror\t%s%n", name, ex.toString().replace('\t', ' ').replace('\n', ' '));
            }
        }
    }
}
