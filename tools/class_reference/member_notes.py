#!/usr/bin/env python3
# The argument names and one-line meanings of the bound methods, read from
# the engine's own sources, for the class reference (class_reference.cpp).
#
#   python3 tools/class_reference/member_notes.py <source root> <output .inc>
#
# The registry keeps what a binder knows of a method (its name, argument
# count and types, result type, defaults); the names of its arguments and
# what it does are in the C++ declaration it binds: each bind site
# `bind_method("script_name", &Class::member ...)` names the member, and the
# class's header declares it with its parameters (`p_name` is the name
# `name`) and, by the convention of the tree, the comment lines above it
# say what it does. The output holds one initialiser per method of a known
# declaration:
#
#   { "Class", "script_name", <parameter count>, "name1,name2", "Meaning." },
#
# sorted by class and name, so that the output is the same on every run.
# A member with several declarations takes the one whose parameter count
# is the binder's (the reference checks the count again). A bind site made
# by a one-parameter macro is read at each use of the macro; one this reader
# cannot follow otherwise is left out, and the reference shows that method's
# arguments by type alone.

import os
import re
import sys

BIND_RE = re.compile(r'bind_method\(\s*"([A-Za-z_0-9]+)(?::[A-Za-z_0-9]*)?"\s*,\s*(?:static_cast<[^;]*?>\()?\s*&([A-Za-z_0-9]+)::([A-Za-z_0-9]+)')
CLASS_RE = re.compile(r'^\s*(?:class|struct)\s+([A-Za-z_0-9]+)\s*(?:final\s*)?(?::[^{;]*)?\{', re.M)
PARAM_PREFIX_RE = re.compile(r'\b[pr]_([A-Za-z_0-9]+)')
DEFAULT_MACRO_RE = re.compile(r'\s*\b[A-Z0-9]+_DEFAULT\(.*\)\s*$', re.S)
# A one-parameter macro that binds methods, and a use of it.
BIND_MACRO_RE = re.compile(r'^#define\s+([A-Z0-9_]+)\((m_[a-z_]+)\)((?:.*\\\n)*.*)$', re.M)


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def source_files(root, suffixes):
    for top in ('core', 'scene', 'servers', 'drivers', 'modules', 'main'):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(suffixes):
                    yield os.path.join(folder, name)


def matching_close(text, at, open_char, close_char):
    """The index of the bracket that closes the one at `at`, or -1."""
    depth = 0
    for i in range(at, len(text)):
        if text[i] == open_char:
            depth += 1
        elif text[i] == close_char:
            depth -= 1
            if depth == 0:
                return i
    return -1


def class_bodies(root):
    """Class name -> list of (header text, body start, body end)."""
    bodies = {}
    for path in source_files(root, ('.h',)):
        text = read(path)
        for m in CLASS_RE.finditer(text):
            start = m.end() - 1
            end = matching_close(text, start, '{', '}')
            if end > start:
                bodies.setdefault(m.group(1), []).append((text, start + 1, end))
    return bodies


def split_params(text):
    """The parameters of a declaration's parameter list, split at the commas
    that are not inside brackets."""
    params, depth, current = [], 0, ''
    for c in text:
        if c in '<([{':
            depth += 1
        elif c in '>)]}':
            depth -= 1
        if c == ',' and depth == 0:
            params.append(current)
            current = ''
        else:
            current += c
    if current.strip():
        params.append(current)
    return params


def param_name(param):
    # A default is written "= value" in a declaration, VS_DEFAULT(value) and
    # the like in a list of operations.
    param = DEFAULT_MACRO_RE.sub('', param.split('=')[0]).strip()
    m = re.search(r'([A-Za-z_][A-Za-z_0-9]*)\s*(?:\[[^\]]*\])?$', param)
    if not m:
        return ''
    name = m.group(1)
    # A parameter declared without a name ends in its type.
    if len(param.split()) < 2 and '*' not in param and '&' not in param:
        return ''
    for prefix in ('p_', 'r_'):
        if name.startswith(prefix):
            return name[len(prefix):]
    return name


def comment_above(text, at):
    """The comment lines right above the line holding `at`, as one line."""
    line_start = text.rfind('\n', 0, at) + 1
    lines = []
    end = line_start - 1
    while end > 0:
        start = text.rfind('\n', 0, end) + 1
        line = text[start:end].strip()
        if line.startswith('//'):
            line = line.lstrip('/').strip()
            if line.startswith('---'):
                break  # a section's heading, not a line on what follows
            lines.insert(0, line)
            end = start - 1
        else:
            break
    return ' '.join(l for l in lines if l)


def first_sentence(text):
    m = re.match(r'(.*?[.!?])(\s|$)', text)
    sentence = m.group(1) if m else text
    # "p_name" reads "name" where the reference shows the arguments.
    return PARAM_PREFIX_RE.sub(r'\1', sentence)


def declarations(body_text, start, end, member):
    """(parameter names, meaning) of each declaration of `member` in the
    class body."""
    found = []
    pattern = re.compile(r'[\s\*&~]' + re.escape(member) + r'\s*\(')
    pos = start
    while True:
        m = pattern.search(body_text, pos, end)
        if not m:
            break
        open_at = body_text.index('(', m.start() + 1)
        close_at = matching_close(body_text, open_at, '(', ')')
        pos = m.end()
        if close_at < 0:
            continue
        # A declaration starts its statement: only blanks, a type and
        # qualifiers on its line before the name (a call inside an inline
        # body has an expression there).
        line_start = body_text.rfind('\n', 0, m.start() + 1) + 1
        head = body_text[line_start:m.start() + 1].strip()
        if head.startswith(('return', '//')) or '=' in head or '(' in head or '.' in head or '->' in head:
            continue
        if not head:
            continue
        params = split_params(body_text[open_at + 1:close_at])
        if len(params) == 1 and params[0].strip() in ('', 'void'):
            params = []
        names = [param_name(p) for p in params]
        found.append((names, first_sentence(comment_above(body_text, line_start))))
    return found


# The lists of operations that an interface and its script bindings are
# made from, one line each: NAME_OP([kind, ]result, member, (parameters),
# (arguments)[, NAME_SCRIPT("script name", ...)]), a "///" line above it
# saying what it does.
OPS_LISTS = {
    'servers/visual_server_ops.h': 'VisualServer',
    'servers/physics_server_ops.h': 'PhysicsServer',
    'servers/physics_2d_server_ops.h': 'Physics2DServer',
}
OP_RE = re.compile(r'^[A-Z0-9]+_(?:OP|BUILTIN)\((?:[A-Z_]+, )?[^,]+, ([A-Za-z_0-9]+), \(', re.M)
SCRIPT_RE = re.compile(r'_SCRIPT\("([A-Za-z_0-9]+)"')


def ops_declarations(root):
    """Class -> member -> [(parameter names, meaning, script name or None)]."""
    found = {}
    for rel, cls in OPS_LISTS.items():
        text = read(os.path.join(root, rel))
        for m in OP_RE.finditer(text):
            open_at = m.end() - 1
            close_at = matching_close(text, open_at, '(', ')')
            if close_at < 0:
                continue
            params = split_params(text[open_at + 1:close_at])
            line_end = text.find('\n', close_at)
            script = SCRIPT_RE.search(text, close_at, line_end if line_end >= 0 else len(text))
            meaning = first_sentence(comment_above(text, m.start()))
            found.setdefault(cls, {}).setdefault(m.group(1), []).append(
                ([param_name(p) for p in params], meaning, script.group(1) if script else None))
    return found


def expand_bind_macros(text):
    """The text with each use of a one-parameter macro that binds methods
    ("G6DOF_BIND_FLAGS(x)") followed by the binding lines it makes, so
    that the members it chooses by pasting ("set_flag_" #m_axis,
    &Class::set_flag_##m_axis) are read like any other bind site."""
    expanded = [text]
    for m in BIND_MACRO_RE.finditer(text):
        name, param, body = m.group(1), m.group(2), m.group(3).replace('\\\n', '\n')
        if 'bind_method' not in body:
            continue
        for use in re.finditer(r'^\s*' + name + r'\(\s*([A-Za-z_0-9]+)\s*\)', text, re.M):
            arg = use.group(1)
            expanded.append(body.replace('" #' + param, arg + '"').replace('##' + param, arg))
    return '\n'.join(expanded)


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main():
    root, output = sys.argv[1], sys.argv[2]
    bodies = class_bodies(root)
    ops = ops_declarations(root)
    entries = {}

    def enter(cls, script_name, names, meaning):
        key = (cls, script_name, len(names))
        if key not in entries or (not entries[key][1] and meaning):
            entries[key] = (names, meaning)

    for path in source_files(root, ('.cpp',)):
        for m in BIND_RE.finditer(expand_bind_macros(read(path))):
            script_name, cls, member = m.groups()
            for text, start, end in bodies.get(cls, []):
                for names, meaning in declarations(text, start, end, member):
                    enter(cls, script_name, names, meaning)
            # An interface made from a list of operations declares them there.
            for names, meaning, _ in ops.get(cls, {}).get(member, []):
                enter(cls, script_name, names, meaning)
    # The bindings that the lists make themselves, under their script names.
    for cls, members in ops.items():
        for member, decls in members.items():
            for names, meaning, script_name in decls:
                if script_name:
                    enter(cls, script_name, names, meaning)
    lines = ['// Generated by tools/class_reference/member_notes.py from the sources; not kept in the tree.']
    for (cls, script_name, count), (names, meaning) in sorted(entries.items()):
        lines.append('{ %s, %s, %d, %s, %s },' % (c_string(cls), c_string(script_name), count, c_string(','.join(names)), c_string(meaning)))
    text = '\n'.join(lines) + '\n'
    if not os.path.exists(output) or read(output) != text:
        with open(output, 'w', encoding='utf-8') as f:
            f.write(text)


if __name__ == '__main__':
    main()
