#!/usr/bin/env python3
"""Generates core/PinyinTable.cpp, the reading tables behind PinyinCode, and
tools/pinyin/common-readings.txt, the readings the unit test checks the table against.

Source: the Mandarin readings of the Unihan database as Debian ships them in the
package unicode-data (/usr/share/unicode/Unihan_Readings.txt.bz2). GBK codes are
decoded with glibc's iconv (CP936), the same converter the program uses.

To refresh (the build needs neither Python nor Unihan; the output is committed):

    apt-get install unicode-data
    python3 tools/pinyin/make_pinyin_table.py [path/to/Unihan_Readings.txt.bz2]

then rebuild and run the test core_tst_imcode.

Rules:
- One reading per character, the most common one: the first kMandarin value, then the
  other Unihan reading fields in turn when that reading has no place in the syllable list.
  Compatibility ideographs take the reading of the character they stand for.
- The readings in BINDING are fixed by the system and win over Unihan.
- Readings exist only for the lead bytes 0x81-0xA0 and 0xAA-0xFD; every other code has none.
"""

import bz2
import collections
import ctypes
import ctypes.util
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
OUT_CPP = os.path.join(ROOT, 'core', 'PinyinTable.cpp')
OUT_CHECK = os.path.join(HERE, 'common-readings.txt')
UNIHAN = '/usr/share/unicode/Unihan_Readings.txt.bz2'

# The syllable numbering is fixed, because stored codes and other programs rely on it:
# numbers 1 to 393 are these syllables in alphabetical order (the list has no fo and no xu),
# 394 is empty, and 395 to 405 are later additions (v stands for u-umlaut).
MAIN = '''
a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu
ca cai can cang cao ce ceng cha chai chan chang chao che chen cheng chi chong chou chu
chuai chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo da dai dan dang dao
de deng di dian diao die ding diu dong dou du duan dui dun duo e en er fa fan fang fei
fen feng fou fu ga gai gan gang gao ge gei gen geng gong gou gu gua guai guan guang gui
gun guo ha hai han hang hao he hei hen heng hong hou hu hua huai huan huang hui hun huo
ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun ka kai kan kang kao ke ken
keng kong kou ku kua kuai kuan kuang kui kun kuo la lai lan lang lao le lei leng li lia
lian liang liao lie lin ling liu long lou lu luan lue lun luo ma mai man mang mao me mei
men meng mi mian miao mie min ming miu mo mou mu na nai nan nang nao ne nei nen neng ni
nian niang niao nie nin ning niu nong nu nuan nue nuo o ou pa pai pan pang pao pei pen
peng pi pian piao pie pin ping po pou pu qi qia qian qiang qiao qie qin qing qiong qiu
qu quan que qun ran rang rao re ren reng ri rong rou ru ruan rui run ruo sa sai san sang
sao se sen seng sha shai shan shang shao she shen sheng shi shou shu shua shuai shuan
shuang shui shun shuo si song sou su suan sui sun suo ta tai tan tang tao te teng ti
tian tiao tie ting tong tou tu tuan tui tun tuo wa wai wan wang wei wen weng wo wu xi
xia xian xiang xiao xie xin xing xiong xiu xuan xue xun ya yan yang yao ye yi yin ying
yo yong you yu yuan yue yun za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao
zhe zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu
zuan zui zun zuo
'''.split()
ADDED = ['ei', 'm', 'n', 'dia', 'cen', 'nou', 'jv', 'qv', 'xv', 'lv', 'nv']
SYLLABLES = MAIN + [''] + ADDED  # numbered from 1

# Unihan spellings that the list writes differently, and the few syllables it lacks,
# each given the nearest listed syllable with the same initial.
ALIAS = {
    'lve': 'lue', 'nve': 'nue', 'xu': 'xv', 'ng': 'n', 'fo': 'fu',
    'den': 'deng', 'eng': 'en', 'lo': 'luo', 'nun': 'nu', 'fiao': 'fu',
}

BINDING = {
    '中': 'zhong', '国': 'guo', '宠': 'chong', '物': 'wu', '医': 'yi', '院': 'yuan',
    '猫': 'mao', '狗': 'gou', '行': 'hang', '长': 'zhang', '乐': 'le', '重': 'zhong',
    '单': 'dan', '曾': 'ceng', '区': 'qu', '解': 'jie',
}
FIXED_NUMBERS = {'zhong': 376, 'guo': 104, 'chong': 38, 'wu': 329, 'yi': 348,
                 'yuan': 355, 'mao': 184, 'gou': 96, 'a': 1, 'zuo': 393}

READING_LEADS = list(range(0x81, 0xA1)) + list(range(0xAA, 0xFE))
FIELDS = ('kMandarin', 'kHanyuPinlu', 'kXHC1983', 'kTGHZ2013', 'kHanyuPinyin')
CHECK_COUNT = 300


def gbk_decoder():
    libc = ctypes.CDLL(ctypes.util.find_library('c'), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    pp = ctypes.POINTER(ctypes.c_char_p)
    ps = ctypes.POINTER(ctypes.c_size_t)
    libc.iconv.argtypes = [ctypes.c_void_p, pp, ps, pp, ps]
    cd = libc.iconv_open(b'UTF-32LE', b'CP936')
    if cd in (None, ctypes.c_void_p(-1).value):
        sys.exit('iconv cannot convert from CP936')
    failed = ctypes.c_size_t(-1).value

    def decode(code):
        inbuf = ctypes.create_string_buffer(code, len(code))
        outbuf = ctypes.create_string_buffer(16)
        ip = ctypes.c_char_p(ctypes.addressof(inbuf))
        op = ctypes.c_char_p(ctypes.addressof(outbuf))
        il = ctypes.c_size_t(len(code))
        ol = ctypes.c_size_t(16)
        libc.iconv(cd, None, None, None, None)
        if libc.iconv(cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol)) == failed or il.value:
            return None
        text = outbuf.raw[:16 - ol.value].decode('utf-32le')
        return text if len(text) == 1 else None
    return decode


def plain(reading):
    """zhōng -> zhong, lǜ -> lv, nǚ -> nv"""
    # Decomposed first, so that every tone-marked ü (ǖ ǘ ǚ ǜ) shows its diaeresis as a mark
    # after a plain u, like the bare ü does.
    reading = unicodedata.normalize('NFD', reading).lower().replace('u\u0308', 'v')
    return ''.join(ch for ch in reading if not unicodedata.combining(ch))


def load_unihan(path):
    fields = collections.defaultdict(dict)
    with bz2.open(path, 'rt', encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            cp, field, value = line.rstrip('\n').split('\t')
            if field in FIELDS:
                fields[chr(int(cp[2:], 16))][field] = value
    return fields


def readings(entry):
    """The character's readings, most common first."""
    out = []
    for field in FIELDS:
        for token in entry.get(field, '').split():
            token = re.sub(r'\(\d+\)$', '', token.split(':')[-1])
            out.extend(r for r in token.split(',') if r)
    return out


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else UNIHAN
    assert len(MAIN) == 393 and len(SYLLABLES) == 405 and len(set(MAIN + ADDED)) == 404
    number = {s: i + 1 for i, s in enumerate(SYLLABLES) if s}
    for s, n in FIXED_NUMBERS.items():
        assert number[s] == n, (s, number[s], n)
    assert all(len(s) <= 6 and re.fullmatch(r'[a-z]*', s) for s in SYLLABLES)

    decode = gbk_decoder()
    unihan = load_unihan(path)

    def syllable_of(ch):
        if ch in BINDING:
            return BINDING[ch]
        entry = unihan.get(ch) or unihan.get(unicodedata.normalize('NFC', ch), {})
        for r in readings(entry):
            s = plain(r)
            s = ALIAS.get(s, s)
            if s in number:
                return s
        return None

    table = {}
    for lead in READING_LEADS:
        row = [0] * 191
        for trail in range(0x40, 0xFF):
            ch = decode(bytes([lead, trail]))
            s = syllable_of(ch) if ch else None
            if s:
                row[trail - 0x40] = number[s]
        table[lead] = row
    for ch, s in BINDING.items():
        code = ch.encode('gbk')
        assert table[code[0]][code[1] - 0x40] == number[s], ch
    count = sum(1 for row in table.values() for v in row if v)

    write_cpp(table, count)
    write_check(unihan, decode, syllable_of)
    print(f'{count} characters with a reading written to {OUT_CPP}')


def write_cpp(table, count):
    lines = [
        '// Generated by tools/pinyin/make_pinyin_table.py from the Unihan readings of Debian\'s',
        '// unicode-data, with the readings the system fixes applied on top. Do not edit by hand:',
        '// change the generator and run it again.',
        f'// {count} characters have a reading.',
        '',
        '#include "core/PinyinTable.h"',
        '',
        'namespace pinyin {',
        '',
        'const char kSyllables[kSyllableCount + 1][7] = {',
    ]
    quoted = ['""'] + [f'"{s}"' for s in SYLLABLES]
    for i in range(0, len(quoted), 12):
        lines.append('    ' + ', '.join(quoted[i:i + 12]) + ',')
    lines += ['};', '', 'const std::uint16_t kReadings[kLeadCount][kTrailCount] = {']
    for lead in range(0x81, 0xFF):
        row = table.get(lead)
        if not row or not any(row):
            lines.append(f'    /* {lead:02X} */ {{}},')
            continue
        last = max(i for i, v in enumerate(row) if v)
        lines.append(f'    /* {lead:02X} */ {{')
        values = [str(v) for v in row[:last + 1]]
        for i in range(0, len(values), 24):
            lines.append('        ' + ','.join(values[i:i + 24]) + ',')
        lines.append('    },')
    lines += ['};', '', '} // namespace pinyin', '']
    with open(OUT_CPP, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(lines))


def write_check(unihan, decode, syllable_of):
    """The most frequent characters with their first Unihan reading, for the unit test."""
    freq = []
    for ch, entry in unihan.items():
        counts = [int(n) for n in re.findall(r'\((\d+)\)', entry.get('kHanyuPinlu', ''))]
        if not counts or 'kMandarin' not in entry or ch in BINDING:
            continue
        try:
            code = ch.encode('gbk')
        except UnicodeEncodeError:
            continue
        if len(code) != 2 or code[0] not in READING_LEADS or decode(code) != ch:
            continue
        freq.append((-sum(counts), ord(ch), ch, entry['kMandarin'].split()[0]))
    freq.sort()
    lines = ['# The most frequent characters (Unihan kHanyuPinlu) with their first Unihan kMandarin',
             '# reading. Generated by make_pinyin_table.py; the unit test compares the initials.']
    for _, _, ch, reading in freq[:CHECK_COUNT]:
        assert plain(reading)[0] == syllable_of(ch)[0], ch
        lines.append(f'{ch} {reading}')
    with open(OUT_CHECK, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
