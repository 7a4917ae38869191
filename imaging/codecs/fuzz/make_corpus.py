#!/usr/bin/env python3
# Writes the seed corpus of the codec fuzz targets from strips that libtiff's tiffcp codes.
# Run by hand when the seeds are to be renewed; the result is committed.
import os, struct, subprocess, sys, tempfile

here = os.path.dirname(os.path.abspath(__file__))

def strip_of(path):
    data = open(path, 'rb').read()
    big = data[:2] == b'MM'
    e = '>' if big else '<'
    ifd = struct.unpack(e + 'I', data[4:8])[0]
    n = struct.unpack(e + 'H', data[ifd:ifd + 2])[0]
    tags = {}
    for i in range(n):
        tag, typ, count, value = struct.unpack(e + 'HHI4s', data[ifd + 2 + 12 * i: ifd + 14 + 12 * i])
        v = struct.unpack(e + ('H' if typ == 3 else 'I'), value[:2] if typ == 3 else value)[0]
        tags[tag] = v
    return data[tags[273]:tags[273] + tags[279]]

with tempfile.TemporaryDirectory() as work:
    pbm = os.path.join(work, 'in.pbm')
    subprocess.run(['convert', '-size', '40x12', 'plasma:fractal', '-threshold', '50%', pbm], check=True)
    plain = os.path.join(work, 'plain.tif')
    subprocess.run(f'pnmtotiff -miniswhite {pbm} > {plain} 2>/dev/null', shell=True, check=True)
    os.makedirs(os.path.join(here, 'corpus/fax'), exist_ok=True)
    os.makedirs(os.path.join(here, 'corpus/lzw'), exist_ok=True)
    for name, coding, code in (('mh', 'g3', 2), ('mr', 'g3:2d', 3), ('mmr', 'g4', 4)):
        out = os.path.join(work, name + '.tif')
        subprocess.run(['tiffcp', '-r', '1000', '-c', coding, plain, out], check=True)
        # codings: 0 rows, 1 MH without EOL, 2 MH with EOL, 3 MR, 4 MMR
        header = bytes([code, 1, 40, 0, 11])
        open(os.path.join(here, 'corpus/fax', name), 'wb').write(header + strip_of(out))
    pgm = os.path.join(work, 'in.pgm')
    subprocess.run(['convert', '-size', '30x10', 'gradient:', '-depth', '8', pgm], check=True)
    gray = os.path.join(work, 'gray.tif')
    subprocess.run(f'pnmtotiff {pgm} > {gray} 2>/dev/null', shell=True, check=True)
    lzw = os.path.join(work, 'lzw.tif')
    subprocess.run(['tiffcp', '-r', '1000', '-c', 'lzw', gray, lzw], check=True)
    open(os.path.join(here, 'corpus/lzw', 'gray'), 'wb').write(bytes([30, 0, 9]) + strip_of(lzw))
    # The same strip with its rows undifferenced and turned from RGB into BGR.
    open(os.path.join(here, 'corpus/lzw', 'gray-bgr-undifferenced'), 'wb').write(bytes([30, 0x18, 9]) + strip_of(lzw))
