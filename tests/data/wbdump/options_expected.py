# Expected options lines of tools/wbdump, made without the engine: for .xls
# files a bare record walk of the Workbook stream over olefile 0.46 (the
# calculation records may stand in every sheet: the last one counts, as the
# application keeps them per workbook); for packages the calcPr and
# workbookPr attributes of the workbook part, with the defaults of the
# standard where an attribute is absent.
#   cd tests/data && /usr/bin/python3 wbdump/options_expected.py FILE... > wbdump/options.tsv
import struct, sys, zipfile
import xml.etree.ElementTree as ET
import olefile


def flag(v):
    return '1' if v else '0'


def lines(mode, iterate, count, delta, r1c1, precision, backup, savelinks, threads, force, compress, compat):
    modes = {0: 'manual', 1: 'automatic', 2: 'semiautomatic'}
    return [
        'calcmode\t' + modes[mode], 'iterate\t' + flag(iterate), 'iterationcount\t%d' % count,
        'maxchange\t' + ('%.15g' % delta), 'r1c1\t' + flag(r1c1), 'precisionasdisplayed\t' + flag(precision),
        'backup\t' + flag(backup), 'saveexternallinkvalues\t' + flag(savelinks), 'calcthreads\t%d' % threads,
        'forcefullcalculation\t' + flag(force), 'compresspictures\t' + flag(compress),
        'checkcompatibility\t' + flag(compat)]


def xls(path):
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    rec = {}
    at = 0
    while at + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, at)
        rec[rid] = data[at + 4:at + 4 + size]
        at += 4 + size
    word = lambda rid, d: struct.unpack_from('<H', rec[rid])[0] if rid in rec and len(rec[rid]) >= 2 else d
    mode = struct.unpack_from('<h', rec[0x0D])[0] if 0x0D in rec else 1
    mode = 2 if mode == -1 else 0 if mode == 0 else 1
    delta = struct.unpack_from('<d', rec[0x10])[0] if 0x10 in rec and len(rec[0x10]) >= 8 else 0.001
    threads = -1
    if 0x089A in rec:
        enabled, userset, count = struct.unpack_from('<III', rec[0x089A], 12)
        threads = 0 if enabled != 1 else -1 if userset != 1 else count
    frt = lambda rid: struct.unpack_from('<I', rec[rid], 12)[0] if rid in rec and len(rec[rid]) >= 16 else None
    return lines(mode, word(0x11, 0) != 0, word(0x0C, 100), delta, word(0x0F, 1) == 0,
                 0x0E in rec and word(0x0E, 1) == 0, word(0x40, 0) == 1, (word(0xDA, 0) & 1) == 0, threads,
                 frt(0x08A3) == 1, frt(0x089B) == 1, frt(0x088C) in (None, 0))


def package(path):
    z = zipfile.ZipFile(path)
    name = next(n for n in z.namelist() if n.startswith('xl/workbook') and n.endswith('.xml'))
    root = ET.fromstring(z.read(name))
    calc, pr = {}, {}
    for e in root:
        local = e.tag.rsplit('}', 1)[-1]
        if local == 'calcPr':
            calc = e.attrib
        elif local == 'workbookPr':
            pr = e.attrib
    b = lambda d, k, v: d[k] in ('1', 'true') if k in d else v
    mode = {'manual': 0, 'autoNoTable': 2}.get(calc.get('calcMode'), 1)
    threads = int(calc.get('concurrentManualCount', -1)) if b(calc, 'concurrentCalc', True) else 0
    return lines(mode, b(calc, 'iterate', False), int(calc.get('iterateCount', 100)),
                 float(calc.get('iterateDelta', 0.001)), calc.get('refMode') == 'R1C1',
                 not b(calc, 'fullPrecision', True), b(pr, 'backupFile', False), b(pr, 'saveExternalLinkValues', True),
                 threads, b(calc, 'forceFullCalc', False), b(pr, 'autoCompressPictures', True),
                 b(pr, 'checkCompatibility', False))


for path in sys.argv[1:]:
    print('#file\t' + path)
    for line in (xls(path) if path.endswith('.xls') else package(path)):
        print('options\t\t' + line)
