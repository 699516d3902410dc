#!/usr/bin/env python3
"""Writes a script that calls every global function row of the registry once, and one method of
every object type that has methods, each call in its own try block; calls that raise
"... is not available in this runtime" are counted apart. With --members it writes instead a
script that calls every method of every object type (operators through their operators,
accessors as properties) with typed dummy arguments: a program to compile, not to run.
  all_rows.py [--members] ROWS TYPES > script.zoq
ROWS is the output of zoq_global_function_dump, TYPES that of zoq_object_type_dump. Accessor rows
(used as properties), rows that end or pause the program, rows that wait for a user or for a peer
and methods that a script cannot call (a parameter that copies an object of a type without a copy)
are left out.
An object comes from the first of: a constructor row, a global function row or global property
returning its type, a method or property of a type the script can get, a type derived from it; a
value type without any of these is declared, and a reference type without any is a null handle
(its method raises)."""
import re
import sys

NUMBERS = {'int8', 'uint8', 'int16', 'uint16', 'int', 'int32', 'uint', 'uint32', 'int64', 'uint64', 'float',
           'double', 'size_t'}
LEFT_OUT = {'exit', 'sleep', 'yield', 'wait', 'run', 'thread_sleep', 'nanosleep', 'c_debug_break', 'assert',
            'input_box', 'message_box', 'alert', 'question', 'info_box', 'native_ui_message_box', 'native_ui_choice',
            'native_ui_input_box'}
# Methods that wait for a peer, a thread or a user, or that take the program down.
METHODS_LEFT_OUT = re.compile(r'^(wait|join|run|loop|exec|show|listen|accept|connect|receive|send|request|'
                              r'sleep|start|play|speak|open|close|lock|read|write|flush|poll|select)')
# Defaults the C++ declarations write as they stand; declarations made in place pass the others.
LITERAL_DEFAULT = r'=\s*(-?[0-9][0-9.eE+-]*[fFuU]?|true|false|null|""|\'\'|[A-Z][A-Z0-9_]*)$'
ROW = re.compile(r'^(\d+) (.+?) ([A-Za-z_][A-Za-z0-9_:]*)\((.*)\) -> (\S+)(.*)$')
METHOD = re.compile(r'^  (.+?) ([A-Za-z_][A-Za-z0-9_]*)\((.*)\) \S+ (\S+)( \(accessor\))?( \(variadic\))?$')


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


def core_type(text):
    """The type a declaration names, without const, reference and handle marks."""
    text = re.sub(r'&\s*(in|out|inout)?\s*$', '', text.replace('const ', '')).strip()
    return re.sub(r'@\+?$', '', text).strip()


def parameter_kind(parameter):
    """The parameter's type without const, reference and name, and whether it is written to (an
    out or inout reference, or a plain one that is not const)."""
    kind = re.sub(r'\s+[A-Za-z_][A-Za-z0-9_]*$', '', parameter)
    written = bool(re.search(r'&\s*(out|inout)\b', kind) or
                   ('&' in kind and not re.search(r'&\s*in\b', kind) and 'const ' not in kind))
    kind = re.sub(r'&\s*(in|out|inout)?$', '', kind.replace('const ', '').strip()).strip()
    return kind, written


def parse_types(lines):
    types, current = {}, None
    for line in lines:
        if line.startswith('type '):
            _, name, flags = line.split()
            flags = flags.split(',')
            current = {'name': name, 'number': len(types), 'reference': flags[0] == '1', 'interface': flags[1] == '1',
                       'no_copy': flags[3] == '1', 'bases': [], 'methods': []}
            types[name] = current
        elif line.startswith('  base ') and current:
            current['bases'].append(line.split()[1])
        elif current and METHOD.match(line):
            result, method, parameters, _, accessor, variadic = METHOD.match(line).groups()
            current['methods'].append({'result': result, 'name': method, 'parameters': parameters,
                                       'accessor': bool(accessor), 'variadic': bool(variadic)})
    return types


def is_constructor(t, m):
    return m['name'] == t['name'].split('::')[-1] and m['result'] == 'void'


def is_readable(m):
    return m['accessor'] and m['name'].startswith('get_') and not m['parameters']


def default_constructible(t):
    constructors = [m for m in t['methods'] if is_constructor(t, m)]
    return (not t['reference'] and not constructors) or any(
        all('=' in p for p in split_parameters(m['parameters'])) for m in constructors)


class Objects:
    def __init__(self, types, rows, properties):
        self.types, self.makers = types, {}
        usable = lambda kind: kind in types and kind not in self.makers
        for t in types.values():
            for m in t['methods']:
                # A copy constructor needs one made already.
                own = any(core_type(parameter_kind(p)[0]) == t['name'] for p in split_parameters(m['parameters']))
                if (is_constructor(t, m) and not own and not m['variadic'] and not t['interface'] and
                        self.callable(m) and usable(t['name'])):
                    self.makers[t['name']] = ('constructor', m['parameters'])
        for _, result, name, parameters in rows:
            if usable(core_type(result)):
                self.makers[core_type(result)] = ('function', name, parameters, result)
        for result, name in properties:
            if usable(core_type(result)):
                self.makers[core_type(result)] = ('property', name[4:], result)
        self.follow_methods(usable)
        # Methods of a null handle raise, but they still give a type to call.
        for t in types.values():
            if usable(t['name']) and (t['reference'] or t['interface']):
                self.makers[t['name']] = ('null',)
        self.follow_methods(usable)
        for t in types.values():
            if usable(t['name']):
                self.makers[t['name']] = ('declared',)

    def follow_methods(self, usable):
        for _ in range(4):
            for t in list(self.types.values()):
                for m in t['methods'] if t['name'] in self.makers else []:
                    if (usable(core_type(m['result'])) and not m['variadic'] and not m['name'].startswith('op') and
                            not METHODS_LEFT_OUT.match(m['name']) and (not m['accessor'] or is_readable(m))):
                        self.makers[core_type(m['result'])] = ('method', t['name'], m)
                for base in t['bases'] if t['name'] in self.makers and t['reference'] else []:
                    if usable(base):
                        self.makers[base] = ('derived', t['name'])

    def callable(self, m):
        """False when a parameter copies its argument (by value, or a &in that is not const) and
        the type has no copy: the analysis refuses the call."""
        for p in split_parameters(m['parameters']):
            declared = p.split('=')[0].strip()
            kind, written = parameter_kind(declared)
            copied = not written and ('&' not in declared or 'const ' not in declared)
            if copied and kind in self.types and self.types[kind]['no_copy']:
                return False
        return True

    def handle(self, kind):
        t = self.types.get(kind)
        return '@' if t and (t['reference'] or t['interface']) else ''

    def arguments(self, prefix, parameters, in_place=False, every=False):
        """Locals (named after prefix) for out, object and handle arguments, and the argument list.
        Calls leave every default out unless `every`; a declaration made in place passes those that
        are not literals."""
        setup, arguments = [], []
        listed = split_parameters(parameters)
        passed = len(listed) if every else max([i + 1 for i, p in enumerate(listed)
                                                if '=' not in p or (in_place and not re.search(LITERAL_DEFAULT, p))] + [0])
        for p in listed[:passed]:
            if p == '...':
                break
            kind, out = parameter_kind(p.split('=')[0].strip())
            local = '%s_%d' % (prefix, len(arguments))
            if kind == 'bool' and not out:
                arguments.append('false')
            elif kind in NUMBERS and not out:
                arguments.append(kind + '(0)')
            elif kind == 'string' and not out:
                arguments.append('""')
            elif kind.endswith('@') or kind.endswith('@+') or (every and not out and self.handle(kind)):
                setup.append('%s%s %s = null;' % (kind.rstrip('+'), '' if '@' in kind else '@', local))
                arguments.append(local)
            elif not out and kind in self.types and not self.handle(kind) and not default_constructible(self.types[kind]):
                self.make(kind, local, setup)
                arguments.append(local)
            else:
                setup.append('%s %s;' % (kind, local))
                arguments.append(local)
        return setup, ', '.join(arguments)

    def call(self, prefix, name, parameters):
        setup, arguments = self.arguments(prefix, parameters)
        return ' '.join(setup + ['%s(%s);' % (name, arguments)])

    def make(self, kind, local, setup, depth=0):
        """Declares `local` as a handle (reference types) or value of `kind` made by its maker."""
        maker = self.makers.get(kind, ('declared',)) if depth < 6 else ('declared',)
        more, expression, handle = [], None, self.handle(kind)
        if maker[0] == 'constructor':
            more, arguments = self.arguments(local, maker[1], in_place=not handle)
            if not handle:  # values that cannot be copied are constructed in place
                setup += more + ['%s %s%s;' % (kind, local, '(%s)' % arguments if arguments else '')]
                return
            expression = '%s(%s)' % (kind, arguments)
        elif maker[0] == 'function':
            more, arguments = self.arguments(local, maker[2])
            expression = '%s(%s)' % (maker[1], arguments)
            handle = handle or ('@' if '@' in maker[3] else '')
        elif maker[0] == 'property':
            expression = maker[1]
            handle = handle or ('@' if '@' in maker[2] else '')
        elif maker[0] == 'null':
            expression = 'null'
        elif maker[0] == 'derived':
            self.make(maker[1], local + 'd', more, depth + 1)
            expression = local + 'd'
        elif maker[0] == 'method':
            owner, m = maker[1], maker[2]
            self.make(owner, local + 'o', more, depth + 1)
            handle = handle or ('@' if '@' in m['result'] else '')
            if m['accessor']:
                expression = '%so.%s' % (local, m['name'][4:])
            else:
                extra, arguments = self.arguments(local + 'm', m['parameters'])
                more += extra
                expression = '%so.%s(%s)' % (local, m['name'], arguments)
        setup += more + ['%s%s %s%s;' % (kind, handle, local, ' = ' + expression if expression else '')]

    def method_to_call(self, t, accessors=False):
        """The type's first method that needs no peer and is not an operator, constructor or
        accessor, its bases' when it has none of its own; else the first property it reads."""
        for m in t['methods']:
            plain = (not m['accessor'] and not is_constructor(t, m) and not m['name'].startswith('op') and
                     not METHODS_LEFT_OUT.match(m['name']))
            if (is_readable(m) if accessors else plain) and not m['variadic'] and self.callable(m):
                return m
        for base in t['bases']:
            found = base in self.types and self.method_to_call(self.types[base], accessors)
            if found:
                return found
        return None if accessors else self.method_to_call(t, True)

    def calls(self):
        """One method call on an object of each type that has methods (its construction, when
        the constructor is its only method); the count of types with methods and of null handles."""
        calls, with_methods, null = [], 0, 0
        for t in self.types.values():
            with_methods += bool(t['methods'])
            method = self.method_to_call(t)
            constructed = self.makers.get(t['name'], ('',))[0] == 'constructor'
            if method is None and not constructed:
                continue
            null += self.makers[t['name']][0] == 'null'
            local = 'o%d' % t['number']
            setup = []
            self.make(t['name'], local, setup)
            if method and method['accessor']:
                result = method['result'].replace('const ', '')
                setup.append('%s%s %sc = %s.%s;' % (result, '' if '@' in result else self.handle(core_type(result)),
                                                    local, local, method['name'][4:]))
            elif method:
                setup.append(self.call(local + 'c', '%s.%s' % (local, method['name']), method['parameters']))
            calls.append(' '.join(setup))
        return calls, with_methods, null


BINARY = {'opAdd': '+', 'opSub': '-', 'opMul': '*', 'opDiv': '/', 'opMod': '%', 'opPow': '**', 'opAnd': '&',
          'opOr': '|', 'opXor': '^', 'opShl': '<<', 'opShr': '>>', 'opUShr': '>>>', 'opEquals': '==', 'opCmp': '<',
          'opAssign': '='}
UNARY = {'opNeg': '-%s', 'opCom': '~%s', 'opPreInc': '++%s', 'opPreDec': '--%s', 'opPostInc': '%s++',
         'opPostDec': '%s--'}


def kept(objects, local, result, expression):
    """A statement that evaluates the expression, keeping a result in a local of its type."""
    result = re.sub(r'&\s*$', '', result).strip().rstrip('+')
    # A handle to a const object is kept as one; other results are copied.
    result = result if re.match(r'^const [^@]*@$', result) else result.replace('const ', '').strip()
    if result == 'void':
        return expression + ';'
    handle = '' if '@' in result else objects.handle(core_type(result))
    return '%s%s %s = %s;' % (result, handle, local, expression)


def member_call(objects, o, local, m):
    """The statement that calls one method on `o` as scripts write it, with its argument locals."""
    name, setup = m['name'], []
    parameters = split_parameters(m['parameters'])
    target = m['result'].strip()
    if name in ('opImplConv', 'opConv', 'opImplCast', 'opCast'):
        converted = core_type(target)
        expression = {'opImplConv': o, 'opConv': '%s(%s)' % (converted, o)}.get(name, 'cast<%s>(%s)' % (converted, o))
        return kept(objects, local, target, expression)
    setup, arguments = objects.arguments(local, m['parameters'], every=True)
    property_name = name[4:] if m['accessor'] and re.match(r'^[gs]et_[A-Za-z_]', name) else None
    if name in UNARY and not parameters:
        expression = UNARY[name] % o
    elif (name in BINARY or re.sub(r'(Assign|R)$', '', name) in BINARY) and len(parameters) == 1:
        operator = BINARY.get(name) or BINARY.get(name[:-1]) or BINARY[name[:-6]] + '='
        expression = '%s %s %s' % ((arguments, operator, o) if name.endswith('R') else (o, operator, arguments))
        target = 'bool' if name == 'opCmp' else target
    elif name == 'opIndex':
        expression = '%s[%s]' % (o, arguments)
    elif name == 'opCall':
        expression = '%s(%s)' % (o, arguments)
    elif property_name and name.startswith('get_') and not parameters:
        expression = '%s.%s' % (o, name[4:])
    elif property_name and name.startswith('set_') and len(parameters) == 1:
        expression = '%s.%s = %s' % (o, name[4:], arguments)
        target = 'void'
    else:
        expression = '%s.%s(%s)' % (o, name, arguments)
    return ' '.join(setup + [kept(objects, local, target, expression)])


def print_members(objects):
    """One function per object type with methods, calling all of them on one object."""
    functions = []
    for t in objects.types.values():
        methods = [m for m in t['methods'] if not is_constructor(t, m) and objects.callable(m)]
        if not methods:
            continue
        o = 'o%d' % t['number']
        setup = []
        objects.make(t['name'], o, setup)
        functions.append('members_%d' % t['number'])
        print('void members_%d() { // %s' % (t['number'], t['name']))
        print('    ' + ' '.join(setup))
        for i, m in enumerate(methods):
            print('    %s // %s::%s' % (member_call(objects, o, '%s_m%d' % (o, i), m), t['name'], m['name']))
        print('}')
    print('bool never = false;')
    print('void main() {')
    print('    if (!never) return;')
    for function in functions:
        print('    %s();' % function)
    print('}')


def print_guarded(calls):
    for call in calls:
        print('    try { %s ran++; } catch {' % call)
        print('        if (get_exception_info().find(" is not available in this runtime") >= 0) missing++; else refused++;')
        print('    }')


def main():
    members = sys.argv[1] == '--members'
    arguments = sys.argv[2:] if members else sys.argv[1:]
    rows = open(arguments[0]).read().splitlines()
    type_lines = open(arguments[1]).read().splitlines()
    callable_rows, properties = [], []
    for line in rows:
        match = ROW.match(line)
        if not match:
            continue
        number, result, name, parameters, _, flags = match.groups()
        if 'property' in flags and name.startswith('get_') and not parameters:
            properties.append((result, name))
        if 'property' not in flags and name not in LEFT_OUT:
            callable_rows.append((number, result, name, parameters))
    objects = Objects(parse_types(type_lines), callable_rows, properties)
    if members:
        print('// Generated by all_rows.py --members: every method of every object type, to compile.')
        print_members(objects)
        return
    methods, with_methods, null = objects.calls()
    print('// Generated by all_rows.py: every global function row called once, and one method of each')
    print('// object type.')
    if any(row[2] == 'script_get_module' for row in callable_rows):
        print('#pragma plugin subscripts')
    print('int ran = 0, missing = 0, refused = 0;')
    print('void call_all_rows() {')
    print_guarded(objects.call('a' + row[0], row[2], row[3]) for row in callable_rows)
    print('}')
    print('void main() {')
    print('    call_all_rows();')
    print('    println("rows called: %d; ran: " + ran + "; not available: " + missing + "; refused their arguments: " + '
          'refused);' % len(callable_rows))
    print('    ran = missing = refused = 0;')
    print_guarded(methods)
    print('    println("methods called: %d of %d types with methods (%d on a null handle); ran: " + ran + '
          '"; not available: " + missing + "; refused their arguments: " + refused);' % (len(methods), with_methods, null))
    print('}')


main()
