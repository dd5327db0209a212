#!/usr/bin/env bash
# Puts every C++ source the repository tracks (*.h, *.cpp) into the tree's
# one style, in this order:
#   banner     the three-line box naming the file, first in the file
#   guard      a header's include guard is VARLO_<PATH>_H, the path taken
#              from the source root (core/math/vector2.h ->
#              VARLO_CORE_MATH_VECTOR2_H), and its #endif names it
#   null       NULL becomes nullptr in code; strings and comments keep their
#              text, and inside the parentheses of a macro that quotes its
#              arguments into a report it becomes __null, what NULL expands
#              to, so the fixed messages still read "returned: __null"
#   layout     clang-format with the root .clang-format
#
#   tools/style_apply.sh            rewrites the files in place
#   tools/style_apply.sh --check    changes nothing; lists the files that
#                                   are off and exits 1 if there are any
#
# A header without a guard must say "No include guard" (a list included
# once per copy it feeds). Regions clang-format must leave as laid out (data
# tables, X-macro lists, the interpreter's dispatch table) sit between
# "// clang-format off" and "// clang-format on".
#
# The macros that quote their arguments into a report are .clang-format's
# WhitespaceSensitiveMacros. clang-format leaves their arguments alone in a
# statement, but lays out a call at file level (no semicolon after it, as a
# table of generated functions), so the script stops before writing anything
# when such a call would change: those tables sit between the off and on
# comments.
#
# The layout is clang-format 14's (Debian package clang-format-14); another
# major version lays some lines out differently, so the script refuses it.
# CLANG_FORMAT names the binary, JOBS the parallel formatters (default nproc).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=apply
case "${1:-}" in
"") ;;
--check) mode=check ;;
*)
	echo "usage: $0 [--check]" >&2
	exit 2
	;;
esac

clang_format=${CLANG_FORMAT:-clang-format}
jobs=${JOBS:-$(nproc)}
version=$("$clang_format" --version 2>/dev/null) || {
	echo "style_apply: $clang_format not found (apt-get install clang-format-14)" >&2
	exit 2
}
if ! [[ $version =~ version\ 14\. ]]; then
	echo "style_apply: needs clang-format 14, found: $version" >&2
	exit 2
fi

list=$(mktemp)
trap 'rm -f "$list"' EXIT
git ls-files -z -- '*.h' '*.cpp' >"$list"

status=0
python3 - "$mode" "$list" "$clang_format" <<'PY' || status=$?
import os
import re
import subprocess
import sys

mode, list_path, clang_format = sys.argv[1], sys.argv[2], sys.argv[3]

# Macros that quote their arguments into a report, directly or by passing
# them on to one that does: .clang-format's WhitespaceSensitiveMacros, the
# one list of them.
QUOTING_MACROS = set()
with open(".clang-format", encoding="utf-8") as f:
	in_list = False
	for line in f:
		if line.startswith("WhitespaceSensitiveMacros:"):
			in_list = True
		elif in_list and (m := re.match(r"\s+- (\w+)\s*$", line)):
			QUOTING_MACROS.add(m.group(1))
		else:
			in_list = False
if not QUOTING_MACROS:
	sys.exit("style_apply: .clang-format lists no WhitespaceSensitiveMacros")

RULE = "/" + "*" * 73 + "/"
# A file's banner, as opposed to a section's box of the same shape.
BANNER_NAME = re.compile(r"/\*  [\w.+-]+\.(h|cpp) *\*/")


def fix_banner(path, text):
	lines = text.split("\n")
	want = [RULE, ("/*  " + os.path.basename(path)).ljust(73) + "*/", RULE]
	if len(lines) >= 3 and lines[0] == RULE and lines[2] == RULE and BANNER_NAME.fullmatch(lines[1]):
		lines[0:3] = want
	else:
		lines[0:0] = want
	return "\n".join(lines)


DIRECTIVE = re.compile(r"[ \t]*#[ \t]*(\w+)[ \t]*(\w*)")


def fix_guard(path, text):
	"""The text with its guard renamed; None for a header without one."""
	lines = text.split("\n")
	found = []
	for i, line in enumerate(lines):
		m = DIRECTIVE.match(line)
		if m:
			found.append((i, m.group(1), m.group(2)))
	if len(found) < 3:
		return None
	(i0, d0, n0), (i1, d1, n1), (ie, de, _) = found[0], found[1], found[-1]
	if d0 != "ifndef" or d1 != "define" or n0 != n1 or de != "endif":
		return None
	want = "VARLO_" + re.sub(r"[^A-Za-z0-9]", "_", path[:-2]).upper() + "_H"
	lines[i0] = "#ifndef " + want
	lines[i1] = "#define " + want
	lines[ie] = "#endif // " + want
	return "\n".join(lines)


IDENT = re.compile(r"[A-Za-z_]\w*")
NUMBER = re.compile(r"[0-9][0-9A-Za-z_.']*")
RAW_STRING = re.compile(r'(?:u8|u|U|L)?R"([^ ()\\\t\n]{0,16})\(')


def fix_null(text):
	out = []
	i, n = 0, len(text)
	depth = 0
	quoting = []  # depths at which a quoting macro's parentheses opened
	after_quoting_name = False
	while i < n:
		c = text[i]
		if text.startswith("//", i):
			j = text.find("\n", i)
			while j != -1 and text[j - 1] == "\\":
				j = text.find("\n", j + 1)
			j = n if j == -1 else j
		elif text.startswith("/*", i):
			j = text.find("*/", i + 2)
			j = n if j == -1 else j + 2
		elif (m := RAW_STRING.match(text, i)) and not (i and (text[i - 1].isalnum() or text[i - 1] == "_")):
			end = text.find(")" + m.group(1) + '"', m.end())
			j = n if end == -1 else end + len(m.group(1)) + 2
		elif c == '"' or c == "'":
			j = i + 1
			while j < n and text[j] != c and text[j] != "\n":
				j += 2 if text[j] == "\\" else 1
			j = min(j + 1, n)
		elif m := IDENT.match(text, i):
			word = m.group(0)
			if word == "NULL":
				word = "__null" if quoting else "nullptr"
			out.append(word)
			after_quoting_name = word in QUOTING_MACROS
			i = m.end()
			continue
		elif m := NUMBER.match(text, i):
			j = m.end()
		else:
			if c == "(":
				depth += 1
				if after_quoting_name:
					quoting.append(depth)
			elif c == ")":
				if quoting and quoting[-1] == depth:
					quoting.pop()
				depth -= 1
			if not c.isspace():
				after_quoting_name = False
			out.append(c)
			i += 1
			continue
		# A comment, string, character or number: kept as it is.
		out.append(text[i:j])
		after_quoting_name = False
		i = j
	return "".join(out)


MACRO_DEFINITION = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)\(([^)]*)\)(.*)$", re.M)


def call_arguments(body, name):
	"""The text inside the parentheses of each call of name in body."""
	for m in re.finditer(r"\b" + name + r"\s*\(", body):
		i, depth = m.end(), 1
		while i < len(body) and depth:
			depth += {"(": 1, ")": -1}.get(body[i], 0)
			i += 1
		yield body[m.end():i - 1]


def unlisted_quoting_macros(texts):
	"""Macros that pass a parameter on to a quoting macro without being
	listed themselves: (name, path) pairs."""
	definitions = []
	for path, text in texts.items():
		for m in MACRO_DEFINITION.finditer(text.replace("\\\n", " ")):
			params = [p.strip() for p in m.group(2).split(",") if p.strip() not in ("", "...")]
			definitions.append((m.group(1), path, params, m.group(3)))
	quoting = set(QUOTING_MACROS)
	found = []
	grown = True
	while grown:
		grown = False
		for name, path, params, body in definitions:
			if name in quoting:
				continue
			if any(re.search(r"\b" + re.escape(p) + r"\b", args) for q in list(quoting) for args in call_arguments(body, q) for p in params):
				quoting.add(name)
				found.append((name, path))
				grown = True
	return found


paths = [p for p in open(list_path, "rb").read().decode().split("\0") if p]
texts = {}
for path in paths:
	with open(path, encoding="utf-8", newline="") as f:
		texts[path] = f.read()
def exposed_quoting_calls(texts):
	"""Calls of a quoting macro at file level, outside "// clang-format off"
	regions, that clang-format would lay out: (path, line, name). clang-format
	14 takes such a call (no semicolon after it) for a declaration and lays
	its arguments out despite WhitespaceSensitiveMacros."""
	calls = []
	for path, text in texts.items():
		formatting = True
		for number, line in enumerate(text.split("\n"), 1):
			stripped = line.strip()
			if stripped == "// clang-format off":
				formatting = False
			elif stripped == "// clang-format on":
				formatting = True
			elif formatting and (m := re.match(r"(\w+)\(.*\)$", line)) and m.group(1) in QUOTING_MACROS:
				calls.append((path, number, m.group(1), line))
	if not calls:
		return []
	# Each call is a declaration of its own: laid out alone, one per line.
	laid = subprocess.run([clang_format, "--style=file", "--assume-filename=style_check.cpp"], input="\n".join(c[3] for c in calls) + "\n", capture_output=True, text=True, check=True).stdout.split("\n")
	return [(path, number, name) for (path, number, name, line), out in zip(calls, laid) if out != line]


unlisted = unlisted_quoting_macros(texts)
for name, path in unlisted:
	print(f"style_apply: {path}: {name} passes its arguments on to an error report; list it in .clang-format's WhitespaceSensitiveMacros", file=sys.stderr)
exposed = exposed_quoting_calls(texts)
for path, number, name in exposed:
	print(f"style_apply: {path}:{number}: {name} at file level would have its quoted arguments laid out; put such calls between // clang-format off and // clang-format on", file=sys.stderr)
if unlisted or exposed:
	# Laying the files out now would change the quoted text of fixed
	# messages: stop before anything is written.
	sys.exit(3)

off = []
unguarded = []
for path in paths:
	text = texts[path]
	new = fix_banner(path, text)
	if path.endswith(".h") and "No include guard" not in new:
		guarded = fix_guard(path, new)
		if guarded is None:
			unguarded.append(path)
		else:
			new = guarded
	new = fix_null(new)
	if new != text:
		off.append(path)
		if mode == "apply":
			with open(path, "w", encoding="utf-8", newline="") as f:
				f.write(new)

for path in unguarded:
	print(f"style_apply: {path}: no include guard, and no note saying why", file=sys.stderr)
if mode == "check":
	for path in off:
		print(f"style_apply: {path}: banner, include guard or NULL off")
else:
	print(f"style_apply: rewrote banner, guard or NULL in {len(off)} files")
sys.exit(1 if unguarded or (mode == "check" and off) else 0)
PY
if [ "$status" = 3 ]; then
	exit 1
fi

if [ "$mode" = check ]; then
	# One line per file clang-format would change.
	report=$(xargs -0 -P "$jobs" -n 50 "$clang_format" --style=file --dry-run --Werror <"$list" 2>&1) && ran=0 || ran=$?
	files=$(sed -n -E 's/^([^:]+):[0-9]+:[0-9]+: (error|warning): code should be clang-formatted.*/style_apply: \1: layout off/p' <<<"$report" | sort -u)
	if [ -n "$files" ]; then
		echo "$files"
		status=1
	elif [ "$ran" != 0 ]; then
		echo "$report" >&2
		status=1
	fi
else
	xargs -0 -P "$jobs" -n 50 "$clang_format" --style=file -i <"$list" || status=1
fi
exit "$status"
