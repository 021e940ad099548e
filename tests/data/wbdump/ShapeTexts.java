// Made once with Apache POI 4.0.1 from Debian (libapache-poi-java): the
// drawing objects with text of each sheet (text boxes and shapes; comments
// left out), in drawing order with group members after their group: file,
// sheet, shape name, text (tab, CR, LF, backslash escaped as in wbdump).
// Run from the source folder:
//   javac -cp /usr/share/java/poi.jar -d /tmp/hst tests/data/wbdump/ShapeTexts.java
//   java -cp /usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-io.jar:/usr/share/java/commons-codec.jar:/tmp/hst ShapeTexts tests/data/biff8/*.xls > tests/data/wbdump/shapetexts.tsv
import java.io.*;
import java.util.*;
import org.apache.poi.hssf.usermodel.*;

public class ShapeTexts {
    static String esc(String s) {
        return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n");
    }

    static void walk(String file, String sheet, List<HSSFShape> shapes) {
        for (HSSFShape s : shapes) {
            if (s instanceof HSSFShapeGroup) {
                walk(file, sheet, ((HSSFShapeGroup) s).getChildren());
            } else if (s instanceof HSSFSimpleShape && !(s instanceof HSSFComment)) {
                HSSFRichTextString text;
                try {
                    text = ((HSSFSimpleShape) s).getString();
                } catch (NullPointerException e) {
                    continue;  // a shape without a text object
                }
                if (text == null || text.getString() == null || text.getString().isEmpty())
                    continue;
                System.out.printf("%s\t%s\t%s\t%s%n", file, sheet, esc(s.getShapeName() == null ? "" : s.getShapeName()),
                                  esc(text.getString()));
            }
        }
    }

    public static void main(String[] args) throws Exception {
        for (String path : args) {
            String file = new File(path).getName();
            try (HSSFWorkbook wb = new HSSFWorkbook(new FileInputStream(path))) {
                for (int i = 0; i < wb.getNumberOfSheets(); ++i) {
                    HSSFSheet sheet = wb.getSheetAt(i);
                    HSSFPatriarch d = sheet.getDrawingPatriarch();
                    if (d != null)
                        walk(file, sheet.getSheetName(), d.getChildren());
                }
            } catch (Exception e) {
                System.err.println(file + ": " + e);
            }
        }
    }
}
