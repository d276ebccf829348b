"""Writes the bash completion of psse from its own help.

    python3 bash_completion.py PSSE OUTPUT

Reads `psse --help`, then `psse CMD --help` for every command of its
"Subcommands:" list (and so on down), and writes OUTPUT: the commands after
psse, each command's options, folders after the options that take one, files
after those that take a file, and the words of an option that lists them
(--format png,svg,pdf).
"""

import os
import re
import subprocess
import sys
import tempfile

# Options whose value is a folder or a file whatever their help says; the
# help's own checks (TEXT:DIR, PATH(existing)) add to these.
FOLDER_OPTIONS = {"--dir", "--out", "--figures"}
FILE_OPTIONS = {"--trace", "--readings"}

WORD = re.compile(r"^[a-z0-9][a-z0-9_-]*$")
OPTION = re.compile(r"^-{1,2}[A-Za-z0-9][A-Za-z0-9_-]*$")
# An entry of a block: two spaces, the name, its type words, then two or more
# spaces before the description (or the end of the line, when it wraps).
ENTRY = re.compile(r"^  (\S+)((?: \S+)*)(?: {2,}.*)?$")


class HelpError(Exception):
    pass


def help_text(psse, path):
    command = [psse, *path, "--help"]
    try:
        done = subprocess.run(command, capture_output=True, text=True, check=False)
    except OSError as e:
        raise HelpError(f"cannot run {psse}: {e.strerror}") from e
    if done.returncode != 0:
        raise HelpError(f"{' '.join(command)} ended with status {done.returncode}")
    return done.stdout


def value_kind(name, type_words):
    """What completes the value of an option: None for a flag, "dir", "file",
    a list of words, or "" for a value with nothing to offer (a number)."""
    if not type_words:
        return None
    type_text = type_words[0]
    check = type_text.split(":", 1)[1].split("=", 1)[0] if ":" in type_text else ""
    if name in FOLDER_OPTIONS or check == "DIR":
        return "dir"
    if name in FILE_OPTIONS or check.startswith(("PATH", "FILE")):
        return "file"
    words = check.split(",")
    if len(words) > 1 and all(WORD.match(w) for w in words):
        return " ".join(words)
    return ""


def parse(text, where):
    """The options (name: value kind), subcommands and positionals' kinds of one help."""
    options, subcommands, positionals = {}, [], []
    block = None
    for line in text.splitlines():
        if re.match(r"^\S.*:$", line):
            block = line[:-1]
            continue
        entry = ENTRY.match(line)
        if not entry or block is None:
            continue
        first, type_words = entry.group(1), entry.group(2).split()
        if block == "Options":
            for name in first.split(","):
                if not OPTION.match(name):
                    raise HelpError(f"{where}: an option named {name!r} is not one bash can be given")
                options[name] = value_kind(name, type_words)
        elif block == "Subcommands":
            if not WORD.match(first):
                raise HelpError(f"{where}: a command named {first!r} is not one bash can be given")
            subcommands.append(first)
        elif block == "Positionals":
            kind = value_kind("", type_words)
            positionals.append("dir" if kind == "dir" else "file")
    return options, subcommands, positionals


def walk(psse, path=()):
    where = " ".join(("psse", *path, "--help"))
    options, subcommands, positionals = parse(help_text(psse, list(path)), where)
    yield " ".join(path), options, subcommands, positionals
    for sub in subcommands:
        yield from walk(psse, (*path, sub))


def script(commands):
    lines = [
        "# bash completion of psse, made from its --help at build time.",
        "",
        "_psse_options() {",
        "  case $1 in",
    ]
    for path, options, _, _ in commands:
        lines.append(f'    "{path}") echo "{" ".join(options)}" ;;')
    lines += ["  esac", "}", "", "_psse_subcommands() {", "  case $1 in"]
    for path, _, subcommands, _ in commands:
        if subcommands:
            lines.append(f'    "{path}") echo "{" ".join(subcommands)}" ;;')
    lines += [
        "  esac",
        "}",
        "",
        "# What completes the value of option $2 of command $1: dir, file, words, or",
        "# nothing; status 1 when the option takes no value.",
        "_psse_value() {",
        '  case "$1 $2" in',
    ]
    for path, options, _, _ in commands:
        for name, kind in options.items():
            if kind is not None:
                lines.append(f'    "{path} {name}") echo "{kind}" ;;')
    lines += ["    *) return 1 ;;", "  esac", "}", "", "_psse_positional() {", "  case $1 in"]
    for path, _, _, positionals in commands:
        if positionals:
            lines.append(f'    "{path}") echo "{positionals[0]}" ;;')
    lines += ["    *) return 1 ;;", "  esac", "}", ""]
    lines.append(FUNCTION)
    return "\n".join(lines) + "\n"


FUNCTION = r'''_psse_paths() {
  if declare -F _filedir >/dev/null; then
    if [[ $1 == dir ]]; then _filedir -d; else _filedir; fi
  else
    local IFS=$'\n'
    if [[ $1 == dir ]]; then
      COMPREPLY=($(compgen -d -- "$cur"))
    else
      COMPREPLY=($(compgen -f -- "$cur"))
    fi
    compopt -o filenames 2>/dev/null
  fi
  return 0
}

_psse() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev="" path="" word kind i
  COMPREPLY=()
  # The command so far: the words that name a subcommand of it, skipping
  # the value of each option that takes one (--dir D and --dir=D alike).
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == -* ]]; then
      if _psse_value "$path" "$word" >/dev/null; then
        [[ ${COMP_WORDS[i + 1]} == "=" ]] && ((i++))
        ((i++))
      fi
    elif [[ " $(_psse_subcommands "$path") " == *" $word "* ]]; then
      path=${path:+$path }$word
    fi
  done
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  if [[ $cur == "=" ]]; then
    cur=""
  elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  if [[ $prev == -* ]] && kind=$(_psse_value "$path" "$prev"); then
    case $kind in
      dir | file) _psse_paths "$kind" ;;
      "") ;;
      *) COMPREPLY=($(compgen -W "$kind" -- "$cur")) ;;
    esac
    return 0
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_psse_options "$path")" -- "$cur"))
    return 0
  fi
  local subcommands
  subcommands=$(_psse_subcommands "$path")
  if [[ -n $subcommands ]]; then
    COMPREPLY=($(compgen -W "$subcommands" -- "$cur"))
  elif kind=$(_psse_positional "$path"); then
    _psse_paths "$kind"
  fi
  return 0
}

complete -F _psse psse'''


def main(argv):
    if len(argv) != 3:
        print("usage: bash_completion.py PSSE OUTPUT", file=sys.stderr)
        return 2
    psse, output = argv[1], argv[2]
    try:
        text = script(list(walk(psse)))
    except HelpError as e:
        print(f"bash_completion.py: {e}", file=sys.stderr)
        return 1
    folder = os.path.dirname(os.path.abspath(output))
    os.makedirs(folder, exist_ok=True)
    # Written beside the output and put in place whole.
    fd, temporary = tempfile.mkstemp(prefix=".psse-completion-", dir=folder)
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(temporary, 0o644)
        os.replace(temporary, output)
    except BaseException:
        os.unlink(temporary)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
