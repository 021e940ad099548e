// Made once with Apache POI 4.0.1 from Debian (libapache-poi-java): the
// pictures of each sheet's drawing in drawing order, with the blip store
// position they use, their kind and the cells of their anchor (1-based,
// first and last row and column).
// Run from the source folder:
//   java -cp /usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-io.jar:/usr/share/java/commons-codec.jar:. PicAnchors tests/data/biff8/*.xls > tests/data/wbdump/pictures.tsv
import java.io.*;
import java.util.*;
import org.apache.poi.hssf.usermodel.*;

public class PicAnchors {
    static int index;

    static void walk(String file, String sheet, List<HSSFShape> shapes) {
        for (HSSFShape s : shapes) {
            if (s instanceof HSSFShapeGroup) {
                walk(file, sheet, ((HSSFShapeGroup) s).getChildren());
            } else if (s instanceof HSSFPicture) {
                HSSFPicture p = (HSSFPicture) s;
                ++index;
                String kind = p.getPictureIndex() > 0 && p.getPictureData() != null ? p.getPictureData().suggestFileExtension() : "none";
                if (p.getAnchor() instanceof HSSFClientAnchor) {
                    HSSFClientAnchor a = (HSSFClientAnchor) p.getAnchor();
                    System.out.printf("%s\t%s\t%d\t%d\t%s\t%d\t%d\t%d\t%d%n", file, sheet, index, p.getPictureIndex(), kind,
                                      a.getRow1() + 1, a.getCol1() + 1, a.getRow2() + 1, a.getCol2() + 1);
                } else {
                    System.out.printf("%s\t%s\t%d\t%d\t%s\tchild%n", file, sheet, index, p.getPictureIndex(), kind);
                }
            }
        }
    }

    public static void main(String[] args) throws Exception {
        for (String path : args) {
            String name = new File(path).getName();
            try (FileInputStream in = new FileInputStream(path)) {
                HSSFWorkbook wb = new HSSFWorkbook(in);
                for (int i = 0; i < wb.getNumberOfSheets(); ++i) {
                    HSSFSheet sh = wb.getSheetAt(i);
                    HSSFPatriarch pat = sh.getDrawingPatriarch();
                    if (pat == null)
                        continue;
                    index = 0;
                    walk(name, sh.getSheetName(), pat.getChildren());
                }
            } catch (Exception e) {
                System.out.printf("%s\terror\t%s%n", name, e.toString().replace('\t', ' ').replace('\n', ' '));
            }
        }
    }
}
