# Expected palette, themecolor and themefont lines of tools/wbdump, made
# without the engine: the palette (PALETTE record, checked against xlrd 1.2.0's
# colour_map where xlrd opens the file) and THEME record (with its CONTINUEFRT12 pieces) by a bare record walk
# over olefile 0.46; the palette (indexedColors) and the theme part of
# packages from the XML with Python's own zip and XML modules.
#   cd tests/data && /usr/bin/python3 wbdump/palette_theme_expected.py FILE... > wbdump/palette-theme.tsv
import io, os, re, struct, sys, zipfile
import xml.etree.ElementTree as ET
import olefile, xlrd

DEFAULT = [
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333]
# In the order of the theme indexes cells use.
SCHEME = ['lt1', 'dk1', 'lt2', 'dk2', 'accent1', 'accent2', 'accent3', 'accent4',
          'accent5', 'accent6', 'hlink', 'folHlink']


def local(tag):
    return tag.rsplit('}', 1)[-1]


def palette_lines(colours):
    """colours: 56 (r, g, b) or None for the default."""
    out = []
    for i, c in enumerate(colours):
        if c is None:
            continue
        rgb = (c[0] << 16) | (c[1] << 8) | c[2]
        if rgb != DEFAULT[i]:
            out.append('palette\t\t%d\t%06X' % (i + 1, rgb))
    return out


def theme_lines(xml):
    root = ET.fromstring(xml)
    out = []
    scheme = next(e for e in root.iter() if local(e.tag) == 'clrScheme')
    colours = {local(e.tag): e for e in scheme}
    for name in SCHEME:
        value = colours[name][0]
        kind = local(value.tag)
        if kind == 'srgbClr':
            rgb = value.get('val').upper()
        elif kind == 'sysClr':
            # The engine resolves system colours through the fixed table of
            # the two the schemes use; lastClr is the saving machine's.
            rgb = {'windowText': '000000', 'window': 'FFFFFF'}.get(value.get('val'), value.get('lastClr').upper())
        else:
            raise SystemExit('colour kind %s' % kind)
        out.append('themecolor\t\t%s\t%s' % (name, rgb))
    fonts = next(e for e in root.iter() if local(e.tag) == 'fontScheme')
    for which in ('majorFont', 'minorFont'):
        font = next(e for e in fonts if local(e.tag) == which)
        latin = next(e for e in font if local(e.tag) == 'latin')
        out.append('themefont\t\t%s\t%s' % (which[:5], latin.get('typeface')))
    return out


def theme_from_package(data):
    z = zipfile.ZipFile(io.BytesIO(data))
    names = [n for n in z.namelist() if re.fullmatch(r'theme/theme/theme\d+\.xml', n)]
    return theme_lines(z.read(names[0])) if names else []


def xls(path):
    ole = olefile.OleFileIO(path)
    stream = ole.openstream('Workbook').read()
    at, theme, palette = 0, None, None
    # The globals section: up to its EOF.
    while at + 4 <= len(stream):
        rid, size = struct.unpack_from('<HH', stream, at)
        body = stream[at + 4:at + 4 + size]
        at += 4 + size
        if rid == 0x000A:
            break
        if rid == 0x0092:
            count = struct.unpack_from('<H', body, 0)[0]
            palette = [tuple(body[2 + 4 * i:5 + 4 * i]) for i in range(min(count, 56))]
        elif rid == 0x0896:
            theme = bytearray(body)
        elif rid == 0x0875 and theme is not None:
            theme += body[12:]
    colours = [None] * 56
    for i, c in enumerate(palette or []):
        colours[i] = c
    try:
        # xlrd reads the same palette where it opens the file.
        book = xlrd.open_workbook(path, formatting_info=True, on_demand=True, logfile=open(os.devnull, 'w'))
        assert [book.colour_map.get(i + 8) for i in range(56) if colours[i]] == [c for c in colours if c], path
    except xlrd.compdoc.CompDocError:
        pass
    out = palette_lines(colours)
    if theme is not None and len(theme) > 16:
        out += theme_from_package(bytes(theme[16:]))
    return out


def package(path):
    z = zipfile.ZipFile(path)
    out = []
    if 'xl/styles.xml' in z.namelist():
        root = ET.fromstring(z.read('xl/styles.xml'))
        indexed = [e for e in root.iter() if local(e.tag) == 'indexedColors']
        if indexed:
            rgbs = [e.get('rgb') for e in indexed[0] if local(e.tag) == 'rgbColor']
            colours = [None] * 56
            for i, rgb in enumerate(rgbs[8:64]):
                v = int(rgb[-6:], 16)
                colours[i] = (v >> 16, (v >> 8) & 255, v & 255)
            out += palette_lines(colours)
    themes = sorted(n for n in z.namelist() if re.fullmatch(r'xl/theme/theme\d+\.xml', n))
    if themes:
        out += theme_lines(z.read(themes[0]))
    return out


for path in sys.argv[1:]:
    lines = xls(path) if path.endswith('.xls') else package(path)
    if lines:
        print('#file\t' + path)
        for line in lines:
            print(line)
