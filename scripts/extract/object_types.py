#!/usr/bin/env python3
"""One-off extraction of the object-type table from the API reference.

Reads the row listings of the reference's object-type sections and writes
  tests/registry/object_types.golden        the whole table, one line a row
  src/compiler/registry/object_type_data.h  declarations of the fixed row lists
  src/compiler/registry/object_type_data.cpp  the fixed row lists

Rows that the reference lists are taken over mechanically. Rows that it gives
as a template or in prose are expanded here by hand-written code, which is an
independent second reading of the families that the C++ builder makes with
loops. Usage: object_types.py REFERENCE.md REPO_ROOT
"""
import re
import sys

ARROW = ' \u2192 '
REFERENCE_NAMES = {'mutex', 'fast_mutex', 'spinlock_mutex', 'thread_event', 'thread_pool', 'network',
                   'network_event', 'process', 'pack_interface', 'pack_file', 'library', 'library_function'}


def row(decl, native, accessor=False, variadic=False):
    return (decl, native, accessor, variadic)


# ---------------------------------------------------------------------------
# Mechanical collection

HEADS = [r'^Methods of `([^`]+)`', r'^`([^`]+)` methods', r'^Rows of `([^`]+)`', r'^The rows of `([^`]+)`',
         r'^Rows 49 to 53 of `([^`]+)`', r'^(?:\d+\. )?`([^`]+)`: flags', r'^`([^`]+)`, run \d',
         r'^The (?:\d+|one) method rows? of `([^`]+)`', r'^Own rows of `([^`]+)`', r'^`([^`]+)`:$',
         r'^`([^`]+)` \(', r'^The type row: `([^`]+)`', r'^The eight counting rows, rows 4 to 11 of `([^`]+)`',
         r'^`([^`]+)` holds the five rows', r'^The five shared rows \(one list, the first five rows of both `([^`]+)`']
STOPS = [r'^The four generator types', r'^The duplicate rows of a type', r'^\*\*Edge cases', r'^\*\*Left to', r'^The date template', r'^Rows 21 to 32', r'^# ']
PAIR = re.compile(r'`([^`]+)`' + ARROW + r'`([^`]+)`((?: \((?:accessor|variadic)\))*)')


def collect(lines, order):
    first = next(i for i, l in enumerate(lines) if l.startswith('# ') and l.endswith(': Thread and lock types'))
    rows = {name: [] for name in order}
    current = None
    for line in lines[first:]:
        if line.startswith('# ') and line.endswith(': Path type'):
            current = 'spec::path'
            continue
        if any(re.match(s, line) for s in STOPS):
            current = None
        for head in HEADS:
            m = re.match(head, line)
            if m and m.group(1) in rows:
                current = m.group(1)
                break
        if current is None or not re.match(r'^(- |\d+\. )`', line):
            continue
        pairs = PAIR.findall(line)
        if pairs:
            for decl, native, marks in pairs:
                rows[current].append(row(decl, native, 'accessor' in marks, 'variadic' in marks))
            continue
        m = re.match(r'^(\d+)\. `([^`]+\))`(.*)$', line)
        if m:  # numbered row whose native name follows from the type's range
            native = re.search(r'native `([^`]+)`', m.group(3))
            rows[current].append(row(m.group(2), native.group(1) if native else int(m.group(1)),
                                     '(accessor)' in m.group(3)))
    return rows


def number_from(rows, first, count=None):
    """Gives the numbered rows 1..count of a list the names first, first+1, ..."""
    out = []
    for decl, native, acc, var in rows:
        if isinstance(native, int):
            native = 'zoq_bind_%d' % (first + native - 1)
        out.append((decl, native, acc, var))
    return out


def bind_number(native):
    m = re.fullmatch(r'zoq_bind_(\d+)', native)
    return int(m.group(1)) if m else None


def by_number(rows):
    """Orders the rows of a numbered type: numbers rising, named bindings last."""
    seen = set()
    unique = []
    for r in rows:
        if r[:2] not in seen:
            seen.add(r[:2])
            unique.append(r)
    numbered = sorted((r for r in unique if bind_number(r[1]) is not None), key=lambda r: bind_number(r[1]))
    return numbered + [r for r in unique if bind_number(r[1]) is None]


# ---------------------------------------------------------------------------
# Rows the document gives as templates or prose

def params(*ps):
    return ', '.join(ps)


def datastream_value_family():
    out = []
    for w in ['int8', 'uint8', 'int16', 'uint16', 'int', 'uint', 'int64', 'uint64', 'float', 'double', 'string']:
        out += [row('%s read_%s()' % (w, w), 'zoq_ds_read_' + w),
                row('datastream@ write_%s(%s value)' % (w, w), 'zoq_ds_write_' + w),
                row('datastream@ opShr(%s&out value)' % w, 'zoq_ds_shr_' + w),
                row('datastream@ opShl(%s value)' % w, 'zoq_ds_shl_' + w)]
    return out


E = 'const string&in encoding = ""'
B = 'int byteorder = 1'


def connect_rows(t, extras):
    plist = params(*(['datastream@ stream'] + extras + [E, B]))
    return [row('void %s()' % t, 'zoq_ds_closed_construct'),
            row('void %s(%s)' % (t, plist), 'zoq_ds_connect_construct'),
            row('bool open(%s)' % plist, 'zoq_ds_connect_open')]


def duplicate_rows(t):
    return [row('%s@ %s(datastream@ stream)' % (t, n), 'zoq_ds_duplicate_add') for n in ['add', 'opAdd', 'opAddAssign']]


def stream_types(listed):
    counting = listed['counting_reader']
    out = {'file': listed['file']}
    for t in ['hex_decoder', 'hex_encoder', 'base32_decoder']:
        out[t] = connect_rows(t, [])
    out['duplicating_reader'] = connect_rows('duplicating_reader', []) + duplicate_rows('duplicating_reader')
    extras = {
        'base32_encoder': ['bool padding = true'],
        'base64_decoder': ['int options = 0'],
        'base64_encoder': ['int options = 0'],
        'deflating_reader': ['compression_method compression = COMPRESSION_METHOD_ZLIB', 'int level = 9'],
        'deflating_writer': ['compression_method compression = COMPRESSION_METHOD_ZLIB', 'int level = 9'],
        'inflating_reader': ['compression_method compression = COMPRESSION_METHOD_ZLIB'],
        'inflating_writer': ['compression_method compression = COMPRESSION_METHOD_ZLIB'],
        'line_converting_reader': ['const string&in line_ending = spec::NEWLINE_DEFAULT'],
        'line_converting_writer': ['const string&in line_ending = spec::NEWLINE_DEFAULT'],
        'asset_encryptor': ['const string&in key'],
        'asset_decryptor': ['const string&in key'],
    }
    for t, x in extras.items():
        out[t] = connect_rows(t, x)
    for t in ['counting_reader', 'counting_writer']:
        out[t] = connect_rows(t, []) + counting
    for t in ['random_reader', 'discarding_writer']:
        out[t] = [row('void %s(%s)' % (t, params(E, B)), 'zoq_ds_opened_construct'),
                  row('bool open(%s)' % params(E, B), 'zoq_ds_opened_open')]
    out['duplicating_writer'] = listed['duplicating_writer']
    for t in ['memory_reader', 'memory_writer']:
        view = params('uint64 address', 'uint64 size', E, B)
        out[t] = [row('void %s()' % t, 'zoq_ds_closed_construct'),
                  row('void %s(%s)' % (t, view), 'zoq_ds_memory_view_construct'),
                  row('bool open(%s)' % view, 'zoq_ds_memory_view_open')]
    out['stringstream'] = [row('void stringstream(%s)' % params('const string&in initial = ""', E, B),
                               'zoq_ds_memory_construct')]
    return out


def event_types():
    kinds = [('key', ['int key']), ('character', ['string character']),
             ('touch', ['uint64 device', 'const touch_finger& in finger']),
             ('touch_motion', ['uint64 device', 'const touch_finger& in finger', 'float relative_x', 'float relative_y'])]
    out = []
    for k, p in kinds:
        e = 'engine_%s_event' % k
        out.append((e + '_listener', []))
        rows = []
        for h in [e + '_listener', e + '_callback', e + '_passthrough_callback']:
            l = '%s@ listener' % h
            rows += [row('int find(%s)' % l, 'zoq_engine_event_find'),
                     row('bool insert(%s, int index = -1)' % l, 'zoq_engine_event_insert'),
                     row('bool opAddAssign(%s)' % l, 'zoq_engine_event_insert'),
                     row('bool remove(%s)' % l, 'zoq_engine_event_remove'),
                     row('bool opSubAssign(%s)' % l, 'zoq_engine_event_remove')]
        rows += [row('bool remove(uint index)', 'zoq_engine_event_remove_index'),
                 row('void opCall(%s)' % params(*p), 'zoq_engine_event_fire'),
                 row('void clear()', 'zoq_engine_event_clear'),
                 row('uint get_count()', 'zoq_engine_event_count', True)]
        out.append((e, rows))
    return out


def timespan_accessors():
    return [row('int get_%s()' % x, 'zoq_timespan_get_' + x, True)
            for x in ['days', 'hours', 'total_hours', 'minutes', 'total_minutes', 'seconds', 'total_seconds',
                      'milliseconds', 'total_milliseconds', 'microseconds', 'useconds', 'total_microseconds']]


def date_rows(t):
    f = params('int year', 'int month', 'int day', 'int hour = 0', 'int minute = 0', 'int second = 0',
               'int millisecond = 0', 'int microsecond = 0')
    z = 'zoq_' + t
    out = [row('void %s()' % t, z + '_construct'),
           row('void %s(double julian_day)' % t, z + '_construct_julian'),
           row('void %s(%s)' % (t, f), z + '_construct_fields'),
           row('%s& opAssign(const %s&in other)' % (t, t), z + '_assign'),
           row('%s& opAssign(const timestamp&in value)' % t, z + '_assign_timestamp'),
           row('%s& opAssign(double julian_day)' % t, z + '_assign_julian'),
           row('%s& set(%s)' % (t, f), z + '_set'),
           row('int week(int first_day_of_week = 1)', z + '_week'),
           row('double get_julian_day()', z + '_julian_day', True),
           row('timestamp get_timestamp()', z + '_timestamp', True),
           row('int64 get_UTC_time()', z + '_utc_time', True),
           row('bool get_AM()', z + '_am', True),
           row('bool get_PM()', z + '_pm', True),
           row('bool opEquals(const %s&in other)' % t, z + '_equals'),
           row('int opCmp(const %s&in other)' % t, z + '_compare'),
           row('%s@ opAdd(const timespan&in span)' % t, z + '_add'),
           row('%s@ opSub(const timespan&in span)' % t, z + '_sub'),
           row('timespan opSub(const %s&in other)' % t, z + '_difference'),
           row('%s& opAddAssign(const timespan&in span)' % t, z + '_add_assign'),
           row('%s& opSubAssign(const timespan&in span)' % t, z + '_sub_assign'),
           row('void reset()', z + '_reset'),
           row('string get_month_name()', z + '_month_name', True),
           row('string get_weekday_name()', z + '_weekday_name', True),
           row('bool get_valid()', z + '_valid', True),
           row('bool get_leap_year()', z + '_leap_year')]
    for x in ['year', 'yearday', 'month', 'weekday', 'day', 'hour', 'hour12', 'minute', 'second', 'millisecond',
              'microsecond']:
        out.append(row('int get_%s()' % x, z + '_get_' + x, True))
    for u in ['days', 'hours', 'minutes', 'seconds', 'months', 'years']:
        out.append(row('bool add_%s(int32 amount)' % u, z + '_add_' + u))
    for u in ['days', 'hours', 'minutes', 'seconds', 'months']:
        out.append(row('int64 diff_%s(%s@ other)' % (u, t), z + '_diff_' + u))
    out.append(row('double diff_years(%s@ other)' % t, z + '_diff_years'))
    return out


def random_types():
    shared = [row('uint next()', 'zoq_rng_next'), row('float nextf()', 'zoq_rng_nextf'),
              row('int range(int min, int max)', 'zoq_rng_range'),
              row('bool next_bool(int percent = 50)', 'zoq_rng_next_bool'),
              row('string next_character(const string& in min, const string& in max)', 'zoq_rng_next_character')]
    out = [('random_generator', shared),
           ('random_interface', shared + [row('void seed(uint s)', 'zoq_rng_seed'),
                                          row('void seed64(uint64 s)', 'zoq_rng_seed64'),
                                          row('string get_state()', 'zoq_rng_get_state'),
                                          row('bool set_state(const string& in state)', 'zoq_rng_set_state')])]
    for g in ['random_pcg', 'random_well', 'random_gamerand', 'random_xorshift']:
        seed = 'uint64' if g == 'random_xorshift' else 'uint'
        rows = [row('void %s()' % g, 'zoq_rng_construct'), row('void %s(%s seed)' % (g, seed), 'zoq_rng_construct_seed')]
        if g == 'random_xorshift':
            rows += [row('int64 next64()', 'zoq_rng_next64'), row('int64 range64(int64 min, int64 max)', 'zoq_rng_range64')]
        out.append((g, rows))
    return out


def atomic_types():
    members = [('atomic_int', 'int'), ('atomic_uint', 'uint'), ('atomic_int8', 'int8'), ('atomic_uint8', 'uint8'),
               ('atomic_int16', 'int16'), ('atomic_uint16', 'uint16'), ('atomic_int32', 'int32'),
               ('atomic_uint32', 'uint32'), ('atomic_int64', 'int64'), ('atomic_uint64', 'uint64'),
               ('atomic_bool', 'bool'), ('atomic_float', 'float'), ('atomic_double', 'double'),
               ('atomic_signed_lock_free', 'int64'), ('atomic_unsigned_lock_free', 'uint64')]
    o = 'memory_order order = MEMORY_ORDER_SEQ_CST'
    out = []
    for n, t in members:
        e = t + '&inout'
        a = 'zoq_atomic_'
        rows = [row('void %s()' % n, a + 'construct'), row('bool is_lock_free()', a + 'is_lock_free'),
                row('bool get_is_always_lock_free()', a + 'is_always_lock_free', True),
                row('void store(%s value, %s)' % (t, o), a + 'store'), row('%s load(%s)' % (t, o), a + 'load'),
                row('%s opAssign(%s value)' % (t, t), a + 'assign'), row('%s opImplConv()' % t, a + 'convert'),
                row('%s exchange(%s desired, %s)' % (t, t, o), a + 'exchange'),
                row('void wait(%s old, %s)' % (t, o), a + 'wait'), row('void notify_one()', a + 'notify_one'),
                row('void notify_all()', a + 'notify_all')]
        for c in ['compare_exchange_weak', 'compare_exchange_strong']:
            rows += [row('bool %s(%s expected, %s desired, %s)' % (c, e, t, o), a + c),
                     row('bool %s(%s expected, %s desired, memory_order success, memory_order failure)' % (c, e, t), a + c)]
        if t != 'bool':
            rows += [row('%s %s(%s value)' % (t, s, t), a + s) for s in ['opAddAssign', 'opSubAssign']]
            rows += [row('%s %s(%s value, %s)' % (t, s, t, o), a + s) for s in ['fetch_add', 'fetch_sub']]
            if t not in ('float', 'double'):
                rows += [row('%s %s(%s value)' % (t, s, t), a + s) for s in ['opAndAssign', 'opOrAssign', 'opXorAssign']]
                rows += [row('%s %s(%s value, %s)' % (t, s, t, o), a + s) for s in ['fetch_and', 'fetch_or', 'fetch_xor']]
                rows += [row('%s %s()' % (t, s), a + s) for s in ['opPreInc', 'opPreDec']]
                rows += [row('%s %s(%s ignored)' % (t, s, t), a + s) for s in ['opPostInc', 'opPostDec']]
        out.append((n, rows))
    return out


def backticked(text):
    return re.findall(r'`([^`]+\))`', text)


def section(lines, begin, end=None):
    i = next(k for k, l in enumerate(lines) if l.startswith(begin))
    return lines[i] if end is None else '\n'.join(lines[i:next(k for k in range(i + 1, len(lines)) if lines[k].startswith(end))])


def internet_request(lines, listed):
    acc = section(lines, '- read-only, no parameters:') + section(lines, '- read-write pairs, getter first:')
    acc = acc.split('(rows 5 to 22')[0] + acc.split('(rows 5 to 22')[1].split(';', 1)[1]
    rows = [row(d, 'zoq_bind_%d' % (5 + k), True) for k, d in enumerate(backticked(acc))]
    return by_number(listed + rows)


def text_font(lines, listed):
    text = section(lines, '- Accessors, in table order: `uint get_generation()`')
    rows = [row(d, 'zoq_bind_%s' % n, True) for d, n in re.findall(r'`([^`]+\))` \((\d+)\)', text)]
    modes = [('solid', 'uint r, uint g, uint b'), ('blended', 'uint r, uint g, uint b'),
             ('shaded', 'uint fg_r, uint fg_g, uint fg_b, uint bg_r, uint bg_g, uint bg_b'),
             ('lcd', 'uint fg_r, uint fg_g, uint fg_b, uint bg_r, uint bg_g, uint bg_b')]
    n = 107
    for mode, colours in modes:
        rows.append(row('graphic@ render_text_%s(const string&in text, %s)' % (mode, colours), 'zoq_bind_%d' % n))
        rows.append(row('graphic@ render_text_%s_wrapped(const string&in text, int wrap_width, %s)' % (mode, colours),
                        'zoq_bind_%d' % (n + 1)))
        n += 2
    for mode, colours in modes:
        rows.append(row('graphic@ render_glyph_%s(uint ch, %s)' % (mode, colours), 'zoq_bind_%d' % n))
        n += 1
    return by_number(listed + rows)


def joystick(lines, listed):
    first = section(lines, '- Accessors, rows 2 to 27')
    second = section(lines, '- Accessors, rows 39 to 44')
    rows = [row(d, 'zoq_bind_%d' % (161 + k), True) for k, d in enumerate(backticked(first.split('parameters unless stated:')[1]))]
    rows += [row(d, 'zoq_bind_%d' % (198 + k), True) for k, d in enumerate(backticked(second.split('):')[1]))]
    rows += [row(d, n) for d, n, marks in PAIR.findall(section(lines, '- Lists, rows 32 to 36'))]
    return by_number(listed + rows)


def java_object(listed):
    rows = [r for r in number_from(listed, 222) if bind_number(r[1]) is not None]
    kinds = [('void', 'void'), ('bool', 'bool'), ('byte', 'int8'), ('short', 'int16'), ('char', 'uint16'),
             ('int', 'int'), ('long', 'int64'), ('float', 'float'), ('double', 'double'), ('string', 'string'),
             ('object', 'java_object@')]
    call = '(const string&in name, const string&in signature, java_arguments@ arguments = null)'
    for k, (word, ret) in enumerate(kinds):
        rows.append(row('%s call_%s%s' % (ret, word, call), 'zoq_bind_%d' % (228 + k)))
        rows.append(row('%s call_static_%s%s' % (ret, word, call), 'zoq_bind_%d' % (239 + k)))
    fields = [r for r in rows if 250 <= bind_number(r[1]) <= 257]
    for r in fields:
        decl = re.sub(r' (get|set)_', r' \1_static_', r[0], count=1)
        rows.append(row(decl, 'zoq_bind_%d' % (bind_number(r[1]) + 8)))
    return by_number(rows)


COLLECTION = ['string get_opIndex(const string&in a0)', 'void set_opIndex(const string&in a0, const string&in a1)',
              'void set(const string&in a0, const string&in a1)', 'void add(const string&in a0, const string&in a1)',
              'string get(const string&in a0, const string&in a1 = "")', 'bool exists(const string&in a0)',
              'bool empty()', 'uint64 size()', 'void erase(const string&in a0)', 'void secure_erase(const string&in a0)',
              'void clear()', 'string name_at(uint a0)', 'string value_at(uint a0)']


def collection_rows(t, first):
    decls = ['void %s()' % t, 'void %s(const %s&in a0)' % (t, t)] + COLLECTION
    return [row(d, 'zoq_bind_%d' % (first + k), k in (2, 3)) for k, d in enumerate(decls)]


def http_messages(lines, listed):
    text = section(lines, 'HTTP message rows.', 'The types:')
    message = [(d, acc) for d, acc in re.findall(r'^\d+\. `([^`]+)`( \(accessor\))?', text, re.M)]
    out = {}
    out['name_value_collection'] = collection_rows('name_value_collection', 445)
    out['internet_message_header'] = collection_rows('internet_message_header', 460) + number_from(listed['internet_message_header'], 460)
    for t, first, msg, own in [('http_request', 487, 502, 515), ('http_response', 535, 550, 563)]:
        rows = collection_rows(t, first)
        rows += [row(d, 'zoq_bind_%d' % (msg + k), bool(a)) for k, (d, a) in enumerate(message)]
        rows += [row(d, 'zoq_bind_%d' % (own + n - 29), a) for d, n, a, v in listed[t]]
        out[t] = rows
    return out


def socket_types(lines, listed):
    text = section(lines, 'Shared run A.', 'The offsets 7')
    run_a = [(int(o), d, bool(a)) for o, d, a in re.findall(r'^\| (\d+) \| `([^`]+)`( \(accessor\))?', text, re.M)]
    run_b = [r for r in listed['web_socket'] if r[1].startswith('zoq_bind_sdk_')][:8]
    types = [('socket', 643), ('stream_socket', 691), ('datagram_socket', 753), ('multicast_socket', 813),
             ('secure_stream_socket', 879), ('server_socket', 936)]
    datagram_own = [r for r in listed['datagram_socket'] if bind_number(r[1]) is not None]
    out = {}
    for t, b in types:
        rows = [row('void %s()' % t, 'zoq_bind_%d' % b), row('void %s(const socket&in sock)' % t, 'zoq_bind_%d' % (b + 1))]
        p = b + 2
        if t != 'socket':
            rows.append(row('void %s(const %s&in sock)' % (t, t), 'zoq_bind_%d' % (b + 2)))
            p = b + 4
        for off, d, a in run_a:
            if off == 0:
                d = 'int opCmp(const %s&in a0)' % t
            rows.append(row(d, 'zoq_bind_%d' % (p + off), a))
        own = listed[t]
        if t == 'multicast_socket':
            own = [row(d.replace('datagram_socket(', 'multicast_socket('), 'zoq_bind_%d' % (863 + k), a)
                   for k, (d, n, a, v) in enumerate(datagram_own)] + own
        rows += [r for r in own if bind_number(r[1]) is not None]
        rows += run_b
        rows += [r for r in own if bind_number(r[1]) is None]
        if t == 'multicast_socket':
            rows += [r for r in listed['datagram_socket'] if bind_number(r[1]) is None]
        out[t] = rows
    return out


def filter_types():
    out = {}
    passes = ['void set_cutoff_frequency(double frequency)', 'double get_cutoff_frequency()', 'void set_order(uint order)',
              'uint get_order()']
    for t, first in [('audio_low_pass_filter', 1839), ('audio_high_pass_filter', 1844), ('audio_band_pass_filter', 1849)]:
        out[t] = [row('void %s(double cutoff_frequency, uint order, audio_engine@ engine = null)' % t, 'zoq_bind_%d' % first)]
        out[t] += [row(d, 'zoq_bind_%d' % (first + 1 + k), True) for k, d in enumerate(passes)]
    gains = ['void set_gain(double gain)', 'double get_gain()', 'void set_q(double q)', 'double get_q()',
             'void set_frequency(double frequency)', 'double get_frequency()']
    for t, first in [('audio_peak_filter', 1859), ('audio_low_shelf_filter', 1866), ('audio_high_shelf_filter', 1873)]:
        out[t] = [row('void %s(double gain_db, double q, double frequency, audio_engine@ engine = null)' % t,
                      'zoq_bind_%d' % first)]
        out[t] += [row(d, 'zoq_bind_%d' % (first + 1 + k), True) for k, d in enumerate(gains)]
    return out


# ---------------------------------------------------------------------------
# Type rows: flags as written, bases and fields

def written_flags(order):
    flags = {}
    def put(names, f):
        for n in names.split():
            flags[n] = f
    put('regexp any thread_pool mutex fast_mutex spinlock_mutex mutex_lock fast_mutex_lock spinlock_mutex_lock '
        'named_mutex_lock thread_event vector complex physics_world_settings physics_joint_info library '
        'library_function pack_interface pack_file process network_event network sqlite3 sqlite3statement '
        'touch_finger joystick_power_info uuid timestamp timespan spec::ip_address socket_address dns_host_entry '
        'spec::uri spec::path raycast_info physics_contact_point physics_contact_pair physics_overlap_pair '
        'physics_message', '0,0,0,0')
    put('rw_scoped_lock rw_read_lock rw_write_lock', '0,0,0,1')
    put('refstring coordinate_map_area coordinate_map datetime calendar mail_recipient random_interface random_pcg '
        'random_well random_gamerand random_xorshift var json_object json_array name_value_collection '
        'internet_message_header http_request http_response socket stream_socket datagram_socket multicast_socket '
        'secure_stream_socket server_socket web_socket', '1,0,0,0')
    put('random_generator', '0,1,0,0')
    put('matrix3x3 quaternion physics_transform physics_entity ray aabb physics_half_edge_structure_edge '
        'physics_half_edge_structure_vertex atomic_flag', '0,0,1,0')
    for n in order:
        if n.startswith('atomic_'):
            flags[n] = '0,0,1,0'
        elif n.startswith('engine_'):
            flags[n] = '1,1,0,0' if n.endswith('_listener') else '0,0,0,1'
        flags.setdefault(n, '1,0,0,1')
    return flags


def bases(order):
    out = {'pack_file': 'pack_interface', 'internet_message_header': 'name_value_collection',
           'http_request': 'internet_message_header', 'http_response': 'internet_message_header',
           'https_client': 'http_client', 'physics_default_logger': 'physics_logger',
           'physics_rigid_body': 'physics_body', 'audio_decoder': 'audio_data_source',
           'audio_ring_buffer': 'audio_data_source', 'microphone': 'audio_ring_buffer',
           'audio_wav_encoder': 'audio_encoder', 'audio_opus_encoder': 'audio_encoder', 'sound': 'mixer'}
    streams = order[order.index('file'):order.index('stringstream') + 1]
    for n in streams:
        out[n] = 'datastream'
    for n in ['random_pcg', 'random_well', 'random_gamerand', 'random_xorshift']:
        out[n] = 'random_interface'
    for n in ['sphere', 'box', 'capsule', 'triangle', 'convex_mesh', 'height_field', 'concave_mesh']:
        out['physics_%s_shape' % n] = 'physics_collision_shape'
    nodes = order[order.index('audio_node_chain'):order.index('plugin_node') + 1]
    for n in ['audio_engine', 'audio_data_source', 'audio_encoder', 'mixer'] + nodes:
        out[n] = 'audio_node'
    return out


FIELDS = {
    'timer': 'uint64 accuracy',
    'pack_interface': 'bool active',
    'pack_file': 'bool active',
    'refstring': 'string str',
    'vector': 'float x; float y; float z',
    'complex': 'float r; float i',
    'physics_world_settings': 'string world_name; vector gravity; float persistent_contact_distance_threshold; '
                              'float default_friction_coefficient; float default_bounciness; '
                              'float restitution_velocity_threshold; bool is_sleeping_enabled; '
                              'uint16 default_velocity_solver_iterations_count; '
                              'uint16 default_position_solver_iterations_count; float default_time_before_sleep; '
                              'float default_sleep_linear_velocity; float default_sleep_angular_velocity; '
                              'float cos_angle_similar_contact_manifold',
    'physics_joint_info': 'physics_rigid_body@ body1; physics_rigid_body@ body2; physics_joint_type type; '
                          'physics_joints_position_correction_technique position_correction_technique; '
                          'bool isCollisionEnabled',
    'network_event': 'const network_event_type type; const uint64 peer_id; const uint channel; const string message',
    'network': 'bool active; bool IPV6enabled; bool receive_timeout_event; bool send_immediately; '
               'uint64 connected_peers; bool packet_compression; uint duplicate_peers; uint bytes_received; '
               'uint bytes_sent; uint packets_received; uint packets_sent',
    'coordinate_map_area': 'float minx; float maxx; float miny; float maxy; float minz; float maxz; float rotation; '
                           'any@ primary_data; string data1; string data2; string data3; int priority; bool framed; '
                           'int64 flags',
    'datastream': 'bool binary; bool autoflush; bool skip_eof; bool sync_rw_cursors',
    'touch_finger': 'uint64 id; float x; float y; float pressure',
    'joystick_power_info': 'int state; int percentage',
    'timestamp': 'int64 raw_time',
    'timer_queue': 'const string failures',
    'mail_recipient': 'mail_recipient_type type; string address; string real_name',
    'quaternion': 'float x; float y; float z; float w',
    'physics_entity': 'uint id',
    'ray': 'vector point1; vector point2; float max_fraction',
    'physics_half_edge_structure_edge': 'uint vertex_index; uint twin_edge_index; uint face_index; uint next_edge_index',
    'physics_half_edge_structure_vertex': 'uint vertex_point_index; uint vertex_edge_index',
}


# ---------------------------------------------------------------------------
# The whole table

def build(lines):
    start = next(i for i, l in enumerate(lines) if l.startswith('The order of the 210 rows'))
    order = [n.strip() for n in lines[start + 2].rstrip('.').split(',')]
    listed = collect(lines, order)
    methods = dict(listed)
    methods['datastream'] = listed['datastream'][:28] + datastream_value_family() + listed['datastream'][28:]
    methods.update(stream_types(listed))
    for name, rows in event_types() + random_types() + atomic_types():
        methods[name] = rows
    methods['timespan'] = listed['timespan'] + timespan_accessors()
    for t in ['datetime', 'calendar']:
        methods[t] = date_rows(t) + listed[t]
    methods['internet_request'] = internet_request(lines, listed['internet_request'])
    methods['text_font'] = text_font(lines, listed['text_font'])
    methods['joystick'] = joystick(lines, listed['joystick'])
    methods['java_arguments'] = number_from(listed['java_arguments'], 208)
    methods['java_object'] = java_object(listed['java_object'])
    for t, first in [('pathfinder', 274), ('var', 289), ('json_object', 298), ('json_array', 318),
                     ('spec::ip_address', 338), ('socket_address', 375), ('dns_host_entry', 391), ('spec::uri', 400)]:
        methods[t] = number_from(listed[t], first)
    methods.update(http_messages(lines, listed))
    methods.update(socket_types(lines, listed))
    methods.update(filter_types())
    ctor = section(lines, '- the constructor: return type "void", one parameter of type "const string&in" named `engines`')
    methods['tts_voice'] = [row('void tts_voice(const string&in engines = "")', re.search(r'`(zoq_bind_\d+)`', ctor).group(1))] + listed['tts_voice']
    flags = written_flags(order)
    base = bases(order)
    return [dict(name=n, flags=flags[n], base=base.get(n), fields=FIELDS.get(n), methods=methods[n]) for n in order]


def built_flags(t):
    f = t['flags']
    return '1' + f[1:] if t['name'] in REFERENCE_NAMES else f


def golden(table):
    out = []
    for t in table:
        out.append('type %s %s' % (t['name'], built_flags(t)))
        if t['base']:
            out.append('  base ' + t['base'])
        for f in (t['fields'] or '').split('; ') if t['fields'] else []:
            out.append('  field ' + f)
        for decl, native, acc, var in t['methods']:
            out.append('  %s%s%s%s%s' % (decl, ARROW, native, ' (accessor)' if acc else '', ' (variadic)' if var else ''))
    return '\n'.join(out) + '\n'


# ---------------------------------------------------------------------------
# C++ data of the rows that no loop makes

def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def c_rows(rows):
    out = []
    for decl, native, acc, var in rows:
        marks = [m for m, on in (('method_accessor', acc), ('method_variadic', var)) if on]
        out.append('    {%s, %s%s},' % (c_string(decl), c_string(native), ', ' + ' | '.join(marks) if marks else ''))
    return out


def c_identifier(name):
    return name.replace('::', '_')


def c_flags(flags):
    names = ['type_reference', 'type_interface', 'type_value', 'type_not_copyable']
    on = [n for n, f in zip(names, flags.split(',')) if f == '1']
    return ' | '.join(on) if on else '0'


class CData:
    def __init__(self):
        self.header = []
        self.source = []

    def rows(self, ident, rows):
        self.header.append('extern const MethodText %s[%d];' % (ident, len(rows)))
        self.source += ['const MethodText %s[%d] = {' % (ident, len(rows))] + c_rows(rows) + ['};', '']

    def type_text(self, t, rows):
        ident = c_identifier(t['name']) + '_rows'
        if rows:
            self.source += ['static const MethodText %s[] = {' % ident] + c_rows(rows) + ['};', '']
        return '    {%s, %s, %s, %s, %s},' % (c_string(t['name']), c_string(t['base'] or ''), c_string(t['fields'] or ''),
                                       c_flags(t['flags']), ident if rows else '{}')

    def types(self, ident, types, rows_of=lambda t: t['methods']):
        entries = [self.type_text(t, rows_of(t)) for t in types]
        self.header.append('extern const TypeText %s[%d];' % (ident, len(types)))
        self.source += ['const TypeText %s[%d] = {' % (ident, len(types))] + entries + ['};', '']

    def offset_rows(self, ident, rows):
        out = []
        for offset, decl, acc in rows:
            out.append('    {%d, %s%s},' % (offset, c_string(decl), ', method_accessor' if acc else ''))
        self.header.append('extern const OffsetMethodText %s[%d];' % (ident, len(rows)))
        self.source += ['const OffsetMethodText %s[%d] = {' % (ident, len(rows))] + out + ['};', '']

    def single(self, ident, t, rows):
        entry = self.type_text(t, rows)
        self.header.append('extern const TypeText %s;' % ident)
        self.source += ['const TypeText %s =' % ident, entry.strip().rstrip(',') + ';', '']


GENERATED = '// Generated by scripts/extract/object_types.py from the API reference; do not edit.\n'


def write_data(table, root):
    by_name = {t['name']: t for t in table}
    names = [t['name'] for t in table]
    run = lambda first, last: table[names.index(first):names.index(last) + 1]
    data = CData()
    data.types('first_batch_types', run('dictionaryIter', 'process'))
    data.single('datastream_type', by_name['datastream'], [])
    data.rows('datastream_stream_rows', by_name['datastream']['methods'][:28])
    data.rows('datastream_memory_rows', by_name['datastream']['methods'][72:])
    data.rows('file_rows', by_name['file']['methods'])
    data.rows('counting_rows', by_name['counting_reader']['methods'][3:])
    data.types('small_value_types', run('combination', 'uuid'))
    data.single('timestamp_type', by_name['timestamp'], by_name['timestamp']['methods'])
    data.single('timespan_type', by_name['timespan'], by_name['timespan']['methods'][:20])
    data.rows('datetime_own_rows', by_name['datetime']['methods'][48:])
    data.rows('calendar_own_rows', by_name['calendar']['methods'][48:])
    data.single('timer_queue_type', by_name['timer_queue'], by_name['timer_queue']['methods'])
    data.types('mail_types', run('mail_recipient', 'smtp_client'),
               lambda t: t['methods'][:25] if t['name'] == 'mail_message' else t['methods'])
    data.rows('random_shared_rows', by_name['random_generator']['methods'])
    data.rows('random_interface_rows', by_name['random_interface']['methods'][5:])
    data.single('atomic_flag_type', by_name['atomic_flag'], by_name['atomic_flag']['methods'])
    data.types('bound_types', run('internet_request', 'spec::uri'))
    data.rows('collection_rows', [(d, '', a, v) for d, n, a, v in by_name['name_value_collection']['methods'][2:]])
    data.rows('message_rows', [(d, '', a, v) for d, n, a, v in by_name['http_request']['methods'][15:28]])
    own_from = {'name_value_collection': 15, 'internet_message_header': 15, 'http_request': 28, 'http_response': 28}
    data.types('message_types', run('name_value_collection', 'http_response'), lambda t: t['methods'][own_from[t['name']]:])
    data.types('client_types', run('http_client', 'ftp_client'))
    socket = by_name['socket']['methods']
    data.offset_rows('socket_shared_rows', [(bind_number(n) - 645, d, a) for d, n, a, v in socket[2:40]])
    data.rows('socket_named_rows', socket[40:48])

    def socket_own(t):
        rows = t['methods']
        constructors = 2 if t['name'] == 'socket' else 3
        named = next(k for k, r in enumerate(rows) if bind_number(r[1]) is None)
        return rows[constructors + 38:named] + rows[named + 8:]
    data.types('socket_types', run('socket', 'server_socket'), socket_own)
    data.types('late_types', run('web_socket', 'system_tray'))
    base = root + '/src/compiler/registry/object_type_data'
    open(base + '.h', 'w').write(GENERATED + '#pragma once\n\n#include "registry/object_type_text.h"\n\n'
                                 'namespace ZOQ::Compiler {\n\n' + '\n'.join(data.header) + '\n\n} // namespace ZOQ::Compiler\n')
    open(base + '.cpp', 'w').write(GENERATED + '#include "registry/object_type_data.h"\n\nnamespace ZOQ::Compiler {\n\n' +
                                   '\n'.join(data.source) + '} // namespace ZOQ::Compiler\n')


def main():
    lines = open(sys.argv[1], encoding='utf-8').read().split('\n')
    table = build(lines)
    open(sys.argv[2] + '/tests/registry/object_types.golden', 'w', encoding='utf-8').write(golden(table))
    write_data(table, sys.argv[2])


if __name__ == '__main__':
    main()
