#!/usr/bin/env python3
"""One-off extraction of the registry's small tables from the API reference.

Usage: registry_tables.py <reference.md> <src/compiler/registry>

Reads the module names, access masks, enums, funcdefs, constants, type
kinds, conversion rows and global property rows from their Markdown
listings, checks their counts, and writes the generated *_data.cpp files.
"""
import re
import sys

src = open(sys.argv[1]).read().split('\n')
D = sys.argv[2].rstrip('/') + '/'
def find(prefix, start=0):
    for i in range(start, len(src)):
        if src[i].startswith(prefix): return i
    raise SystemExit('not found: ' + prefix)
ticks = lambda s: re.findall(r'`([^`]*)`', s)
out = {}

# module names
line = src[find('- Module name table (`api_module_name_table`)')]
names = ticks(line.split('The names, which are', 1)[1])
assert len(names) == 175, len(names)
out['module'] = names

# access masks
i = find('- 0x1 (227 names')
masks = []
for j in range(i, i + 14):
    m = re.match(r'- (0x[0-9A-Fa-f]+) \((\d+) names?;', src[j])
    ns = ticks(src[j].split(':', 1)[1])
    assert len(ns) == int(m.group(2)), (m.group(1), len(ns))
    masks += [(n, m.group(1)) for n in ns]
assert len(masks) == 567 and len(set(n for n, _ in masks)) == 567
out['masks'] = masks

# enums
i = find('1. `compression_method`')
enums = []
for j in range(i, i + 86):
    m = re.match(r'(\d+)\. `([^`]+)` \((\d+)\): (.*)$', src[j])
    assert int(m.group(1)) == j - i + 1
    members = []
    for mm in re.finditer(r'`([^`]+)`(?: (-?\d+))?', m.group(4)):
        v = int(mm.group(2)) if mm.group(2) is not None else members[-1][1] + 1
        members.append((mm.group(1), v))
    assert len(members) == int(m.group(3)), m.group(2)
    enums.append((m.group(2), members))
assert sum(len(e[1]) for e in enums) == 821
out['enums'] = enums

# funcdefs
i = find('| 1 | `thread_callback`')
funcdefs = []
for j in range(i, i + 24):
    cells = [c.strip() for c in src[j].strip('|').split('|')]
    assert int(cells[0]) == j - i + 1
    params = []
    if cells[3] != '(none)':
        for p in cells[3].split(', '):
            m = re.match(r'(.+?) `([^`]+)`(?: = (.+))?$', p)
            params.append((m.group(1), m.group(2), m.group(3)))
    funcdefs.append((ticks(cells[1])[0], cells[2], params))
out['funcdefs'] = funcdefs

# constants
i = find('| 1-2 | `FLOAT_MAX`')
consts = []
j = i
while src[j].startswith('| '):
    cells = [c.strip() for c in src[j].strip('|').split('|')]
    ns = ticks(cells[1])
    tparts = cells[2].split('; ')
    base = tparts[0]
    special = {}
    for t in tparts[1:]:
        names_part, ty = t.rsplit(': ', 1)
        for n in ticks(names_part): special[n] = ty
    nat = cells[3]
    for k, n in enumerate(ns):
        if nat == 'own name': nn = n
        elif 'followed by the name in lower case' in nat:
            nn = re.match(r'"([^"]*)" followed', nat).group(1) + n.lower()
        else:
            q = re.findall(r'"([^"]*)"', nat)
            assert len(q) == len(ns)
            nn = q[k]
        consts.append((n, special.get(n, base), nn))
    j += 1
assert len(consts) == 77, len(consts)
out['consts'] = consts

# type kinds
i = find('| 0 | 0x1 | 23 |')
kinds = []
j = i
while src[j].startswith('| '):
    cells = [c.strip() for c in src[j].strip('|').split('|')]
    ns = ticks(cells[3])
    assert len(ns) == int(cells[2])
    kinds += [(n, cells[1], int(cells[0])) for n in ns]
    j += 1
assert len(kinds) == 199 and len(set(k[0] for k in kinds)) == 199
kinds.sort(key=lambda k: k[0].encode())
out['kinds'] = kinds

# conversion rows
i = find('| `asset_decryptor` | "datastream@ opImplCast()" |')
conv = []
j = i
while src[j].startswith('| `'):
    cells = [c.strip() for c in src[j].strip('|').split('|')]
    conv += [(ticks(cells[0])[0], d) for d in re.findall(r'"([^"]*)"', cells[1])]
    j += 1
assert len(conv) == 139, len(conv)
out['conv'] = conv

# global property rows
props = [('spec', 'const string NEWLINE_' + s, '0x1', False) for s in ['DEFAULT', 'CR', 'CRLF', 'LF']]
suffixes = ['RADIX', 'MANTISSA_DIGITS', 'EPSILON_EXPONENT', 'EPSILON', 'NEG_EPSILON_EXPONENT', 'NEG_EPSILON',
            'EXPONENT_BITS', 'MIN_EXPONENT', 'MIN_NORMALIZED', 'MAX_EXPONENT', 'MAX', 'ROUNDING_MODE', 'GUARD_DIGITS']
for prefix, real in [('FLOAT_', 'float'), ('DOUBLE_', 'double')]:
    for s in suffixes:
        ty = 'int' if re.search('(RADIX|DIGITS|EXPONENT|BITS|MODE)$', s) else real
        props.append(('', 'const %s %s%s' % (ty, prefix, s), '0x1', False))
props += [('', 'const string last_exception_call_stack', '0x1', False), ('', 'const float EPSILON', '0x1', False)]
props += [('', 'const float ' + n, '0x20', False) for n in ['MOUSE_X', 'MOUSE_Y', 'MOUSE_Z', 'MOUSE_ABSOLUTE_X', 'MOUSE_ABSOLUTE_Y', 'MOUSE_ABSOLUTE_Z']]
props += [('', 'const string ' + n, '0x1000', False) for n in ['PLATFORM', 'PLATFORM_DISPLAY_NAME', 'PLATFORM_VERSION', 'PLATFORM_ARCHITECTURE']]
props += [('', 'const bool profiler_is_running', '0x80000000', False), ('', 'mixer@ sound_default_mixer', '0x8', False)]
props += [('', 'const int64 ' + n, '0x200', False) for n in ['MICROSECONDS', 'MILLISECONDS', 'SECONDS', 'MINUTES', 'HOURS', 'DAYS']]
props += [('', 'uint64 timer_default_accuracy', '0x200', False)]
props += [('', 'const string DATE_TIME_' + n, '0x200', False) for n in ['FORMAT_ISO8601', 'FORMAT_ISO8601_FRAC', 'REGEX_ISO8601']]
for f in ['RFC822', 'RFC1123', 'RFC850', 'RFC1036', 'HTTP', 'ASCTIME', 'SORTABLE']:
    props += [('', 'const string DATE_TIME_FORMAT_' + f, '0x200', False), ('', 'const string DATE_TIME_REGEX_' + f, '0x200', False)]
http = ['HTTP_1_0', 'HTTP_1_1', 'HTTP_IDENTITY_TRANSFER_ENCODING', 'HTTP_CHUNKED_TRANSFER_ENCODING', 'HTTP_UNKNOWN_CONTENT_LENGTH',
        'HTTP_UNKNOWN_CONTENT_TYPE', 'HTTP_GET', 'HTTP_POST', 'HTTP_HEAD', 'HTTP_PUT', 'HTTP_DELETE', 'HTTP_PATCH', 'HTTP_OPTIONS']
props += [('', ('const int ' if n == 'HTTP_UNKNOWN_CONTENT_LENGTH' else 'const string ') + n, '0x4', False) for n in http]
props += [('', d, '0x1', False) for d in ['const string ZOQ_VERSION', 'const string ZOQ_VERSION_COMMIT_HASH', 'const string ZOQ_VERSION_BUILD_TIME',
          'const uint ZOQ_VERSION_BUILD_TIMESTAMP', 'const int ZOQ_VERSION_MAJOR', 'const int ZOQ_VERSION_MINOR', 'const int ZOQ_VERSION_PATCH',
          'const string ZOQ_VERSION_TYPE', 'const string[]@ ARGS', 'const timestamp SCRIPT_BUILD_TIME']]
assert len(props) == 91, len(props)
line = src[find('   - accessor rows 92 to 94')]
for m in re.finditer(r'(\d+)(?: (?:to|and) (\d+))?, mask (0x[0-9A-Fa-f]+): ((?:`[^`]+`(?:, )?)+)', line):
    first, last = int(m.group(1)), int(m.group(2) or m.group(1))
    ns = ticks(m.group(4))
    assert len(ns) == last - first + 1 and len(props) + 1 == first, (first, ns)
    props += [('', n, m.group(3), True) for n in ns]
assert len(props) == 176, len(props)
out['props'] = props

t = out
def c(s): return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'
HEAD = '// Generated by scripts/extract/registry_tables.py from the API reference.\n\n'
def write(name, include, body):
    open(D + name, 'w').write(HEAD + '#include "registry/%s"\n\nnamespace ZOQ::Compiler {\n\n%s\n} // namespace ZOQ::Compiler\n' % (include, body))

body = 'namespace {\nconstexpr std::string_view names[] = {\n' + ''.join('    %s,\n' % c(n) for n in t['module']) + '};\n}\n\n'
body += 'std::span<const std::string_view> api_module_names()\n{\n    return names;\n}\n'
write('api_module_name_data.cpp', 'module_namespaces.h', body)

body = 'namespace {\nconstexpr ApiAccessMaskEntry entries[] = {\n' + ''.join('    {%s, %s},\n' % (c(n), m) for n, m in t['masks']) + '};\n}\n\n'
body += 'std::span<const ApiAccessMaskEntry> api_access_mask_entries()\n{\n    return entries;\n}\n'
write('api_access_mask_data.cpp', 'api_access_masks.h', body)

body = 'namespace {\nconstexpr ApiTypeKindEntry entries[] = {\n' + ''.join('    {%s, %s, %d%s},\n' % (c(n), m, k, ', "spec"' if n in ('ip_address', 'path', 'uri') else '') for n, m, k in t['kinds']) + '};\n}\n\n'
body += 'std::span<const ApiTypeKindEntry> api_type_kinds()\n{\n    return entries;\n}\n'
write('api_type_kind_data.cpp', 'api_type_kinds.h', body)

body = 'namespace {\nconstexpr ApiConversionRow rows[] = {\n' + ''.join('    {%s, %s},\n' % (c(a), c(b)) for a, b in t['conv']) + '};\n}\n\n'
body += 'std::span<const ApiConversionRow> api_conversion_rows()\n{\n    return rows;\n}\n'
write('api_conversion_data.cpp', 'api_member_metadata.h', body)

body = 'namespace {\nconstexpr ApiGlobalPropertyRow rows[] = {\n' + ''.join('    {%s, %s, %s, %s},\n' % (c(a), c(b), m, 'true' if acc else 'false') for a, b, m, acc in t['props']) + '};\n}\n\n'
body += 'std::span<const ApiGlobalPropertyRow> api_global_property_rows()\n{\n    return rows;\n}\n'
write('api_global_property_data.cpp', 'api_member_metadata.h', body)

def param(p):
    ty, name, d = p
    return '{%s, %s, %s, %s, 0}' % (c(ty), c(name), 'true' if d is not None else 'false', c(d or ''))
body = 'void build_api_funcdef_table(std::vector<ApiFunction>& table)\n{\n    table = {\n'
for name, ret, params in t['funcdefs']:
    body += '        {%s, "", %s, {%s}, 0, 0, false},\n' % (c(name), c(ret), ', '.join(param(p) for p in params))
body += '    };\n}\n'
write('api_funcdef_data.cpp', 'api_small_tables.h', body)

body = 'void build_api_constant_table(std::vector<ApiConstant>& table)\n{\n    table = {\n'
body += ''.join('        {%s, %s, %s},\n' % (c(a), c(b), c(n)) for a, b, n in t['consts'])
body += '    };\n}\n'
write('api_constant_data.cpp', 'api_small_tables.h', body)

body = 'void build_api_enum_table(std::vector<ApiEnum>& table)\n{\n    table = {\n'
for name, members in t['enums']:
    body += '        {%s, {\n' % c(name)
    body += ''.join('            {%s, %d},\n' % (c(m), v) for m, v in members)
    body += '        }},\n'
body += '    };\n}\n'
write('api_enum_data.cpp', 'api_small_tables.h', body)
