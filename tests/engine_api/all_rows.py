#!/usr/bin/env python3
"""Writes a script that calls every global function row of the registry once, and one method of
every object type that a script can construct, each call in its own try block; calls that raise
"... is not available in this runtime" are counted apart.
  all_rows.py ROWS TYPES GAPS > script.zoq
ROWS is the output of zoq_global_function_dump, TYPES that of zoq_object_type_dump; GAPS lists
"name: reason" lines of rows (a function name, or "type::method") that the build cannot compile
yet. Accessor rows (used as properties), rows that end or pause the program and rows that wait
for a user or for a peer are left out."""
import re
import sys

NUMBERS = {'int8', 'uint8', 'int16', 'uint16', 'int', 'int32', 'uint', 'uint32', 'int64', 'uint64', 'float',
           'double', 'size_t'}
LEFT_OUT = {'exit', 'sleep', 'yield', 'wait', 'run', 'thread_sleep', 'nanosleep', 'c_debug_break', 'assert',
            'input_box', 'message_box', 'alert', 'question', 'info_box', 'native_ui_message_box', 'native_ui_choice',
            'native_ui_input_box'}


def split_parameters(text):
    parts, depth, current = [], 0, ''
    for c in text:
        depth += c in '<(' and 1 or c in '>)' and -1 or 0
        if c == ',' and depth == 0:
            parts.append(current)
            current = ''
        else:
            current += c
    return [p.strip() for p in parts + [current] if p.strip()]


def arguments_of(row, parameters):
    """Locals for out, object and handle arguments, and the argument list."""
    setup, arguments = [], []
    for p in split_parameters(parameters):
        if p == '...' or '=' in p:
            break  # the rest keep their defaults
        kind = re.sub(r'\s+[A-Za-z_][A-Za-z0-9_]*$', '', p).replace('const ', '')
        kind = re.sub(r'&\s*(in|out|inout)\b', '&', kind).strip()
        out = kind.endswith('&')
        kind = kind.rstrip('&').strip()
        if kind == 'bool' and not out:
            arguments.append('false')
        elif kind in NUMBERS and not out:
            arguments.append(kind + '(0)')
        elif kind == 'string' and not out:
            arguments.append('""')
        else:
            local = 'a%d_%d' % (row, len(arguments))
            handle = kind.endswith('@') or kind.endswith('@+')
            setup.append('%s %s%s;' % (kind.rstrip('+'), local, ' = null' if handle else ''))
            arguments.append(local)
    return setup, ', '.join(arguments)


def call_of(row, name, parameters):
    setup, arguments = arguments_of(row, parameters)
    return ' '.join(setup + ['%s(%s);' % (name, arguments)])


# Methods that wait for a peer, a thread or a user, or that take the program down.
METHODS_LEFT_OUT = re.compile(r'^(wait|join|run|loop|exec|show|listen|accept|connect|receive|send|request|'
                              r'sleep|start|play|speak|open|close|lock|read|write|flush|poll|select)')


def simple(parameters):
    """True when every parameter has a default or takes a literal of call_of."""
    for p in split_parameters(parameters):
        if '=' in p:
            return True
        kind = re.sub(r'\s+[A-Za-z_][A-Za-z0-9_]*$', '', p).replace('const ', '').replace(' ', '')
        if kind.endswith('@') or kind in NUMBERS | {'bool', 'string', 'string&in', 'string&'}:
            continue
        return False
    return True


def object_calls(lines, gaps):
    """One call per constructible type: the type's first simple method (not an accessor)."""
    types, current = [], None
    for line in lines:
        if line.startswith('type '):
            _, name, flags = line.split()
            current = {'name': name, 'reference': flags.split(',')[0] == '1', 'constructor': None, 'method': None}
            types.append(current)
            continue
        match = re.match(r'^  (.+?) ([A-Za-z_][A-Za-z0-9_]*)\((.*)\) \S+ (\S+)( \(accessor\))?$', line)
        if not match or current is None:
            continue
        result, method, parameters, _, accessor = match.groups()
        short = current['name'].split('::')[-1]
        if method == short and result == 'void':
            if current['constructor'] is None and simple(parameters):
                current['constructor'] = parameters
        elif (not accessor and current['method'] is None and not METHODS_LEFT_OUT.match(method) and
              not method.startswith('op') and simple(parameters) and
              current['name'] + '::' + method not in gaps and current['name'] not in gaps):
            current['method'] = (method, parameters)
    calls = []
    for number, t in enumerate(types):
        if t['constructor'] is None or t['method'] is None:
            continue
        setup, arguments = arguments_of(10000 + number, t['constructor'])
        handle = '@' if t['reference'] else ''
        setup.append('%s%s o%d = %s(%s);' % (t['name'], handle, number, t['name'], arguments))
        method, parameters = t['method']
        calls.append(' '.join(setup + [call_of(20000 + number, 'o%d.%s' % (number, method), parameters)]))
    return calls


def main():
    rows = open(sys.argv[1]).read().splitlines()
    type_lines = open(sys.argv[2]).read().splitlines()
    gaps = {line.split(':')[0].strip() for line in open(sys.argv[3]) if line.strip() and not line.startswith('#')}
    calls = []
    for line in rows:
        match = re.match(r'^(\d+) (.+?) ([A-Za-z_][A-Za-z0-9_:]*)\((.*)\) -> (\S+)(.*)$', line)
        if not match:
            continue
        number, _, name, parameters, _, flags = match.groups()
        if 'property' in flags or name in LEFT_OUT or name in gaps:
            continue
        calls.append(call_of(int(number), name, parameters))
    methods = object_calls(type_lines, gaps)
    print('// Generated by all_rows.py: every global function row called once, and one method of each')
    print('// object type a script constructs.')
    print('int ran = 0, missing = 0, refused = 0;')
    print('void call_all_rows() {')
    for call in calls:
        print('    try { %s ran++; } catch {' % call)
        print('        if (get_exception_info().find(" is not available in this runtime") >= 0) missing++; else refused++;')
        print('    }')
    print('}')
    print('void main() {')
    print('    call_all_rows();')
    print('    println("rows called: %d; ran: " + ran + "; not available: " + missing + "; refused their arguments: " + refused);' % len(calls))
    print('    ran = missing = refused = 0;')
    for call in methods:
        print('    try { %s ran++; } catch {' % call)
        print('        if (get_exception_info().find(" is not available in this runtime") >= 0) missing++; else refused++;')
        print('    }')
    print('    println("methods called: %d; ran: " + ran + "; not available: " + missing + "; refused their arguments: " + refused);' % len(methods))
    print('}')


main()
