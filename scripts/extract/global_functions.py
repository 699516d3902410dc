#!/usr/bin/env python3
"""One-off extraction of the global function rows from the API reference.

Reads the Markdown sections titled "... of the global function table",
expands their listings (tables and the few described runs) into the full
table in row order, and writes it one row per line:

    <row> <declaration> -> <native name>[ property][ variadic]

With --cpp it prints, per section, the listed rows as C++ row literals
(the starting point of the hand-kept family sources).
"""
import re
import sys


def sections(text):
    """Yield (title, body) for every section about the function table rows."""
    parts = re.split(r'^# ', text, flags=re.M)
    for part in parts:
        title, _, body = part.partition('\n')
        if re.search(r'functions of the global function table$|overloads of the global function table$', title):
            yield title, body


def tables(body):
    """Yield (header cells, list of row cells) for every Markdown table."""
    lines = body.split('\n')
    i = 0
    while i < len(lines):
        if lines[i].startswith('|') and i + 1 < len(lines) and lines[i + 1].startswith('|---'):
            header = cells(lines[i])
            rows = []
            i += 2
            while i < len(lines) and lines[i].startswith('|'):
                rows.append(cells(lines[i]))
                i += 1
            yield header, rows
        else:
            i += 1


def cells(line):
    return [c.strip() for c in line.strip()[1:-1].split('|')]


def split_top(text, separator):
    """Split at separators outside parentheses."""
    out, depth, start = [], 0, 0
    i = 0
    while i < len(text):
        c = text[i]
        if c == '(':
            depth += 1
        elif c == ')':
            depth -= 1
        elif depth == 0 and text.startswith(separator, i):
            out.append(text[start:i])
            start = i + len(separator)
            i = start
            continue
        i += 1
    out.append(text[start:])
    return [s.strip() for s in out]


def script_name(declaration):
    return declaration[:declaration.index('(')].split(' ')[-1]


class Table:
    def __init__(self):
        self.rows = {}

    def add(self, row, declaration, native, flags=()):
        assert row not in self.rows, row
        self.rows[row] = (declaration, native, tuple(flags))


def strip_property(declaration):
    if declaration.endswith(' property'):
        return declaration[:-len(' property')], ('property',)
    return declaration, ()


def default_native(body):
    m = re.search(r'native names follow one rule without exception: "(\w+)" followed by the script name', body)
    return m.group(1) if m else 'zoq_'


def listed_rows(table, body, out=None):
    """Rows of the tables whose first column is a single row number."""
    prefix = default_native(body)
    for header, rows in tables(body):
        if header[0] != 'Row':
            continue
        col = {name: k for k, name in enumerate(header)}
        for r in rows:
            if not r[0].isdigit():
                continue
            row = int(r[0])
            declaration, flags = strip_property(r[col['Declaration']])
            flags = list(flags)
            if 'Flags' in col and r[col['Flags']]:
                flags.append(r[col['Flags']])
            binding_col = col.get('Binding', col.get('Binding number'))
            if binding_col is not None:
                native = 'zoq_bind_' + r[binding_col]
            elif 'Native name' in col and r[col['Native name']]:
                native = r[col['Native name']]
            else:
                native = prefix + script_name(declaration)
            table.add(row, declaration, native, flags)
            if out is not None:
                out.append((row, declaration, native, flags, prefix))


def math_runs(table, body):
    m = re.search(r'except rows (\d+) and (\d+), whose native name is "(\w+)"', body)
    special = {int(m.group(1)): m.group(3), int(m.group(2)): m.group(3)}
    for header, rows in tables(body):
        if header[0] != 'Rows':
            continue
        for r in rows:
            first = int(r[0].split('-')[0])
            text = r[1]
            each_name = re.match(r'for each of (.+) in this order, two rows: (.+), then (.+)$', text)
            each_type = re.match(r'for each T of (.+) in this order, \w+ rows: (.+)$', text)
            if each_name:
                names = re.split(r', ', each_name.group(1))
                declarations = [d.replace('name', n, 1) for n in names
                                for d in (each_name.group(2), each_name.group(3))]
            elif each_type:
                types = each_type.group(1).split(', ')
                templates = each_type.group(2).split('; ')
                declarations = [re.sub(r'\bT\b', t, d) for t in types for d in templates]
            else:
                declarations = text.split('; ')
            for k, d in enumerate(declarations):
                row = first + k
                table.add(row, d, special.get(row, script_name(d)))
    m = re.search(r'Row (\d+): (.+\)), native name "(\w+)"', body)
    table.add(int(m.group(1)), m.group(2), m.group(3))


def time_runs(table, body):
    m = re.search(r'Rows (\d+) to \d+: nine flagged getters .*? in this order: (.+)\.\n', body)
    for k, d in enumerate(split_top(m.group(2), ', ')):
        table.add(int(m.group(1)) + k, d, 'zoq_' + script_name(d).lower(), ['property'])
    m = re.search(r'Rows (\d+) to \d+: for each name N with type T of the list (.+?), rows', body)
    pairs = re.findall(r'(\w+) \((\w+)\)', m.group(2))
    first = int(m.group(1))
    for k, (name, type_) in enumerate(pairs):
        native = 'zoq_get_' + name.lower()
        table.add(first + k, f'{type_} get_{name}()', native)
        table.add(first + len(pairs) + k, f'{type_} {name}()', native)


def system_runs(table, body):
    m = re.search(r'Rows (\d+) to \d+: the plain twins of (.+?), in this order, then the \w+ flagged getters', body)
    typed = []
    for names, type_ in re.findall(r'((?:[A-Z_]+(?:, | and )?)+) \(type "(\w+)"\)', m.group(2)):
        typed += [(n, type_) for n in re.split(r', | and ', names.strip())]
    first = int(m.group(1))
    for k, (name, type_) in enumerate(typed):
        native = 'zoq_get_' + name.lower()
        table.add(first + k, f'{type_} {name}()', native)
        table.add(first + len(typed) + k, f'{type_} get_{name}()', native, ['property'])
    m = re.search(r'Row (\d+): (.+\)), a plain function with the native name "(\w+)"', body)
    table.add(int(m.group(1)), m.group(2), m.group(3))
    m = re.search(r'Rows (\d+) to \d+: for each property below', body)
    row = int(m.group(1))
    for header, rows in tables(body):
        if header[0] != 'Property':
            continue
        for name, type_ in rows:
            native = 'zoq_get_' + name.lower()
            table.add(row, f'{type_} get_{name}()', native, ['property'])
            table.add(row + 1, f'{type_} {name}()', native)
            row += 2


def native_ui_constants(table, body):
    m = re.search(r'Rows (\d+) to \d+ \(\d+ rows\) are read-only integer properties.*?named (\w+) followed by a suffix, '
                  r'with the binding number (\d+) at row \d+.*?The suffixes, in row order: (.+?)\.\n', body, re.S)
    first, prefix, binding = int(m.group(1)), m.group(2), int(m.group(3))
    suffixes = re.sub(r' \([^)]*\)', '', m.group(4)).split(', ')
    for k, suffix in enumerate(suffixes):
        table.add(first + k, f'int {prefix}{suffix}()', f'zoq_bind_{binding + k}', ['property'])


def vusk_math(table, body):
    prefix = default_native(body)
    for header, rows in tables(body):
        if header[0] != 'Function':
            continue
        for r in rows:
            for cell in r[1:]:
                if cell != 'none':
                    row, declaration = cell.split(': ', 1)
                    table.add(int(row), declaration, prefix + script_name(declaration))


def cpp_literal(declaration, native, flags, prefix):
    """One row as a C++ literal: a binding number, or a native name only where
    it differs from the prefix followed by the script name."""
    flag = ' | '.join(flags)
    binding = re.fullmatch(r'zoq_bind_(\d+)', native)
    if binding:
        return f'{{{binding.group(1)}, "{declaration}"{", " + flag if flag else ""}}},'
    fields = ['"' + declaration.replace('"', '\\"') + '"']
    derived = native == prefix + script_name(declaration)
    if not derived or flag:
        fields.append('{}' if derived else f'"{native}"')
    if flag:
        fields.append(flag)
    return '{' + ', '.join(fields) + '},'


RUNS = {
    'Mathematical functions': math_runs,
    'Time, date, thread and timing functions': time_runs,
    'System and platform information functions': system_runs,
    'Native UI functions': native_ui_constants,
    'VUSK math overloads': vusk_math,
}


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    text = open(args[0], encoding='utf-8').read()
    table = Table()
    drafts = []
    for title, body in sections(text):
        listed = []
        for key, run in RUNS.items():
            if key in title:
                run(table, body)
        listed_rows(table, body, listed)
        drafts.append((title, listed))
    rows = table.rows
    assert sorted(rows) == list(range(len(rows))), 'rows are not contiguous'
    if '--cpp' in sys.argv:
        for title, listed in drafts:
            print('//', title)
            previous = None
            for row, declaration, native, flags, prefix in sorted(listed):
                if row != previous:
                    print(f'// rows from {row}')
                previous = row + 1
                print('    ' + cpp_literal(declaration, native, flags, prefix))
        return
    out = open(args[1], 'w', encoding='utf-8', newline='\n') if len(args) > 1 else sys.stdout
    for row in sorted(rows):
        declaration, native, flags = rows[row]
        out.write(' '.join([str(row), declaration, '->', native, *flags]) + '\n')


if __name__ == '__main__':
    main()
