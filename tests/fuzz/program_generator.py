"""Random valid programs in the language core that the AngelScript reference runner shares.

generate(seed) returns the text of one deterministic program: enums, a class hierarchy with
virtual methods and handles, overloaded functions with default arguments, integers of every
width, floats, strings, arrays, switch and loops. Every step folds a value into a checksum that
the program prints, so a wrong value anywhere shows in the trail. The program never divides by
zero, never indexes out of range and never converts an out-of-range real to an integer, so its
output is defined by the language alone. One statement per line keeps line-wise reduction easy.
"""

import random

SIGNED = ["int8", "int16", "int", "int64"]
UNSIGNED = ["uint8", "uint16", "uint", "uint64"]
INTEGERS = SIGNED + UNSIGNED
BITS = {"int8": 8, "int16": 16, "int": 32, "int64": 64, "uint8": 8, "uint16": 16, "uint": 32, "uint64": 64}
REALS = ["float", "double"]


class Generator:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.lines = []
        self.depth = 0
        self.counter = 0
        self.enums = []  # (name, [member names])
        self.classes = []  # dicts: name, base, fields [(type, name)], methods [(name, arity)]
        self.functions = []  # (name, parameter type)
        self.counters = set()  # loop counters: read, never assigned

    def fresh(self, stem):
        self.counter += 1
        return f"{stem}{self.counter}"

    def emit(self, text):
        self.lines.append("    " * self.depth + text)

    def open(self, text):
        self.emit(text + " {")
        self.depth += 1

    def close(self, tail=""):
        self.depth -= 1
        self.emit("}" + tail)

    # Expressions over the variables in scope; scope maps a type to its variable names.
    def literal(self, type_name):
        r = self.r
        if type_name in REALS:
            return r.choice(["0.5", "1.25", "2.0", "3.75", "-1.5", "100.0", "0.125"])
        bits = BITS[type_name]
        if type_name in UNSIGNED:
            value = r.choice([0, 1, 2, 7, 100, 255, (1 << min(bits, 31)) - 1, r.randrange(1 << min(bits, 31))])
        else:
            value = r.choice([0, 1, -1, 3, 100, -100, (1 << (min(bits, 32) - 1)) - 1, r.randrange(-99, 100)])
            if value < 0:
                return f"{type_name}({value})"
        return str(value) if type_name == "int" else f"{type_name}({value})"

    def integer_expr(self, type_name, scope, depth=0):
        r = self.r
        names = scope.get(type_name, [])
        if depth > 2 or r.random() < 0.3:
            return r.choice(names) if names and r.random() < 0.7 else self.literal(type_name)
        a = self.integer_expr(type_name, scope, depth + 1)
        b = self.integer_expr(type_name, scope, depth + 1)
        choice = r.randrange(9)
        if choice < 4:
            op = r.choice(["+", "-", "*", "&", "|", "^"])
            text = f"({a} {op} {b})"
        elif choice == 4:
            text = f"({a} / (({b} & {type_name}(15)) + {type_name}(1)))"
        elif choice == 5:
            text = f"({a} % (({b} & {type_name}(7)) + {type_name}(1)))"
        elif choice == 6:
            text = f"({a} {r.choice(['<<', '>>'])} {r.randrange(0, 5)})"
        elif choice == 7:
            text = f"(~{a})" if type_name in UNSIGNED else f"(-{a})"
        else:
            # Constant branches fold to a type of their own in the reference: cast them back.
            text = f"({r.choice(['true', 'false'])} ? {type_name}({a}) : {type_name}({b}))"
        # Narrow results come back to their own width: the language computes them in 32 bits.
        return f"{type_name}{text}" if BITS[type_name] < 32 else text

    def real_expr(self, type_name, scope, depth=0):
        r = self.r
        names = scope.get(type_name, [])
        if depth > 2 or r.random() < 0.35:
            if names and r.random() < 0.6:
                return r.choice(names)
            if r.random() < 0.3 and scope.get("int"):
                return f"{type_name}({r.choice(scope['int'])} % 1000)"
            return self.literal(type_name)
        a = self.real_expr(type_name, scope, depth + 1)
        b = self.real_expr(type_name, scope, depth + 1)
        return f"({a} {r.choice(['+', '-', '*'])} {b})"

    def string_expr(self, scope, depth=0):
        r = self.r
        names = scope.get("string", [])
        choice = r.randrange(6)
        if depth > 1 or choice == 0:
            return r.choice(names) if names and r.random() < 0.7 else '"' + r.choice(["ab", "xyz", "", "q", "hello"]) + '"'
        if choice == 1:
            return f"({self.string_expr(scope, depth + 1)} + {self.string_expr(scope, depth + 1)})"
        if choice == 2 and scope.get("int"):
            return f"({self.string_expr(scope, depth + 1)} + {r.choice(scope['int'])})"
        if choice == 3 and names:
            s = r.choice(names)
            return f"{s}.substr(0, {r.randrange(3)})"
        return f"({self.string_expr(scope, depth + 1)} + \"{r.choice('mnop')}\")"

    def clamp(self, name):
        # Keeps reals finite and small, so that converting them to integers is defined.
        self.emit(f"if (!({name} > -1000000.0 && {name} < 1000000.0)) {name} = 0.5;")

    def mix(self, expr):
        self.emit(f"mix(int64({expr}));")

    # Declarations.
    def declare_enums(self):
        for _ in range(self.r.randrange(1, 3)):
            name = self.fresh("Colour")
            members = [self.fresh("K") for _ in range(self.r.randrange(2, 5))]
            start = self.r.randrange(-3, 10)
            parts = [f"{members[0]} = {start}"] + members[1:]
            self.emit(f"enum {name} {{ {', '.join(parts)} }}")
            self.enums.append((name, members))

    def declare_classes(self):
        base = None
        for level in range(self.r.randrange(1, 4)):
            name = self.fresh("Shape")
            fields = [(t, self.fresh("f")) for t in self.r.sample(INTEGERS + ["double", "string"], 3)]
            inherited = base["fields"] if base else []
            head = f"class {name}" + (f" : {base['name']}" if base else "")
            self.open(head)
            for t, f in fields:
                self.emit(f"{t} {f};")
            self.open(f"{name}(int seed = {self.r.randrange(10)})")
            if base:
                self.emit("super(seed + 1);")
            for t, f in fields:
                value = "seed" if t not in ("string",) else '"s" + seed'
                self.emit(f"{f} = {t}({value});" if t != "string" else f"{f} = {value};")
            self.close()
            scope = self.field_scope(fields + inherited)
            self.open("int value()")
            self.emit(f"return int({self.integer_expr('int', scope)}) + {level};")
            self.close()
            self.open("string describe()")
            if base and self.r.random() < 0.6:
                self.emit(f"return \"{name}:\" + {base['name']}::describe();")
            else:
                self.emit(f"return \"{name}\" + value();")
            self.close()
            self.open("void step(int amount)")
            for t, f in fields:
                if t in INTEGERS:
                    self.emit(f"{f} = {t}({f} + amount);")
                elif t == "double":
                    self.emit(f"{f} = {f} * 0.5 + amount;")
                else:
                    self.emit(f"{f} += \"+\";")
            self.close()
            self.close()
            base = {"name": name, "fields": fields + inherited}
            self.classes.append(base)

    @staticmethod
    def field_scope(fields):
        scope = {}
        for t, f in fields:
            scope.setdefault(t, []).append(f)
        return scope

    def declare_functions(self):
        r = self.r
        for _ in range(r.randrange(1, 4)):
            name = self.fresh("calc")
            # Overloads on types that no argument of another of them converts to implicitly.
            for t in r.sample(["int", "string", "double", self.classes[-1]["name"] + "@"], 2):
                default = r.randrange(1, 9)
                self.open(f"int {name}({t} a, int b = {default})")
                if t == "int":
                    self.emit("return a * 3 + b;")
                elif t == "string":
                    self.emit("return int(a.length()) + b;")
                elif t == "double":
                    self.emit("return int(a) + b * 2;")
                else:
                    self.emit("return (a is null ? -1 : a.value()) + b;")
                self.close()
                self.functions.append((name, t))

    # Statements of main.
    def locals_block(self, scope):
        r = self.r
        for t in r.sample(INTEGERS, r.randrange(3, 7)):
            v = self.fresh("v")
            self.emit(f"{t} {v} = {self.integer_expr(t, scope)};")
            scope.setdefault(t, []).append(v)
            self.mix(v)
        for t in r.sample(REALS, r.randrange(1, 3)):
            v = self.fresh("r")
            self.emit(f"{t} {v} = {self.real_expr(t, scope)};")
            self.clamp(v)
            scope.setdefault(t, []).append(v)
        s = self.fresh("s")
        self.emit(f"string {s} = {self.string_expr(scope)};")
        scope.setdefault("string", []).append(s)

    def statement(self, scope, depth):
        r = self.r
        kind = r.randrange(12)
        ints = [t for t in INTEGERS if scope.get(t)]
        assignable = [t for t in ints if set(scope[t]) - self.counters]
        if kind == 0 and assignable:
            t = r.choice(assignable)
            v = r.choice(sorted(set(scope[t]) - self.counters))
            self.emit(f"{v} = {self.integer_expr(t, scope)};")
            self.mix(v)
        elif kind == 1 and assignable:
            t = r.choice(assignable)
            v = r.choice(sorted(set(scope[t]) - self.counters))
            op = r.choice(["+=", "-=", "*=", "^=", "|=", "&="])
            self.emit(f"{v} {op} {self.integer_expr(t, scope)};")
            self.mix(v)
        elif kind == 2 and depth < 2:
            i = self.fresh("i")
            self.open(f"for (int {i} = 0; {i} < {r.randrange(1, 5)}; {i}++)")
            scope.setdefault("int", []).append(i)
            self.counters.add(i)
            for _ in range(r.randrange(1, 3)):
                self.statement(scope, depth + 1)
            scope["int"].remove(i)
            self.close()
        elif kind == 3 and depth < 2:
            t = r.choice(ints) if ints else "int"
            subject = r.choice(scope[t]) if scope.get(t) else "0"
            self.open(f"switch (int({subject}) % 4)")
            for case in r.sample(range(-3, 4), 3):
                self.emit(f"case {case}:")
                self.depth += 1
                self.mix(f"{case * 7 + 1}")
                if r.random() < 0.8:
                    self.emit("break;")
                self.depth -= 1
            self.emit("default:")
            self.depth += 1
            self.mix("99")
            self.depth -= 1
            self.close()
        elif kind == 4:
            reals = [t for t in REALS if scope.get(t)]
            if reals:
                t = r.choice(reals)
                v = r.choice(scope[t])
                self.emit(f"{v} = {self.real_expr(t, scope)};")
                self.clamp(v)
                self.emit(f"println({v});")
                self.mix(f"int64({v} * 8)")
        elif kind == 5:
            s = r.choice(scope["string"])
            self.emit(f"{s} = {self.string_expr(scope)};")
            self.emit(f"println({s});")
            self.mix(f"{s}.length()")
        elif kind == 6:
            self.array_statement(scope)
        elif kind == 7:
            self.object_statement(scope)
        elif kind == 8 and self.functions:
            name, t = r.choice(self.functions)
            if t == "int":
                argument = self.integer_expr("int", scope)
            elif t == "string":
                argument = self.string_expr(scope)
            elif t == "double":
                argument = f"double({self.integer_expr('int', scope)} % 1000) / 4"
            else:
                argument = r.choice([f"{t[:-1]}()", "null"])
            extra = f", {self.integer_expr('int', scope)}" if r.random() < 0.5 else ""
            self.mix(f"{name}({argument}{extra})")
        elif kind == 9 and self.enums:
            name, members = r.choice(self.enums)
            e = self.fresh("e")
            self.emit(f"{name} {e} = {name}::{r.choice(members)};")
            self.emit(f"if ({e} == {name}::{members[0]}) {e} = {name}::{members[-1]};")
            self.emit(f"println({e});")
            self.mix(e)
        elif kind == 10 and depth < 2:
            w = self.fresh("w")
            self.emit(f"int {w} = {r.randrange(1, 6)};")
            self.open(f"while ({w} > 0)")
            self.emit(f"{w}--;")
            scope.setdefault("int", []).append(w)
            self.counters.add(w)
            self.statement(scope, depth + 1)
            scope["int"].remove(w)
            self.close()
        else:
            t = r.choice(ints) if ints else "int"
            if scope.get(t):
                v = r.choice(scope[t])
                self.emit(f"println({v});")
                self.mix(v)

    def array_statement(self, scope):
        r = self.r
        t = r.choice(["int", "int16", "uint8", "uint64", "string", "double"])
        a = self.fresh("list")
        if t == "string":
            items = [self.string_expr(scope) for _ in range(r.randrange(1, 4))]
        elif t == "double":
            items = [self.literal("double") for _ in range(r.randrange(1, 4))]
        else:
            items = [self.literal(t) for _ in range(r.randrange(1, 4))]
        self.emit(f"array<{t}> {a} = {{{', '.join(items)}}};")
        if r.random() < 0.5:
            self.emit(f"{a}.insert_last({items[0]});")
        if r.random() < 0.3:
            self.emit(f"{a}.remove_at(0);")
        if t not in ("string", "double") and r.random() < 0.5:
            self.emit(f"{a}.sort_ascending();")
        i = self.fresh("i")
        self.open(f"for (uint {i} = 0; {i} < {a}.length(); {i}++)")
        if t == "string":
            self.mix(f"{a}[{i}].length()")
        elif t == "double":
            self.mix(f"{a}[{i}] * 4")
        else:
            self.mix(f"{a}[{i}]")
        self.close()
        self.emit(f"println({a}.length());")

    def object_statement(self, scope):
        r = self.r
        cls = r.choice(self.classes)
        top = self.classes[0]["name"]
        h = self.fresh("h")
        self.emit(f"{top}@ {h} = {cls['name']}({r.randrange(20)});")
        choice = r.randrange(5)
        if choice == 0:
            self.emit(f"{h}.step({self.integer_expr('int', scope)} % 100);")
        elif choice == 1:
            leaf = self.classes[-1]["name"]
            c = self.fresh("c")
            self.emit(f"{leaf}@ {c} = cast<{leaf}>({h});")
            self.emit(f"println({c} is null);")
            self.emit(f"if ({c} !is null) {c}.step(3);")
        elif choice == 2:
            other = self.fresh("h")
            self.emit(f"{top}@ {other} = {h};")
            self.emit(f"@{h} = null;")
            self.emit(f"println({other} is null);")
            h = other
        elif choice == 3:
            group = self.fresh("group")
            self.emit(f"array<{top}@> {group} = {{{h}, null, {h}}};")
            self.emit(f"println({group}[0] is {group}[2]);")
        self.emit(f"println({h}.describe());")
        self.mix(f"{h}.value()")

    def program(self):
        self.emit("uint64 checksum = 17;")
        self.open("void mix(int64 value)")
        self.emit("checksum = checksum * 1099511628211 + uint64(value);")
        self.close()
        self.declare_enums()
        self.declare_classes()
        self.declare_functions()
        self.open("void main()")
        scope = {}
        self.locals_block(scope)
        for _ in range(self.r.randrange(6, 16)):
            self.statement(scope, 0)
            if self.r.random() < 0.3:
                self.emit("println(checksum);")
        self.emit("println(checksum);")
        self.close()
        return "\n".join(self.lines) + "\n"


def generate(seed):
    return Generator(seed).program()


if __name__ == "__main__":
    import sys

    sys.stdout.write(generate(int(sys.argv[1]) if len(sys.argv) > 1 else 0))
