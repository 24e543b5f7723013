#!/usr/bin/env python3
"""Makes the one self-contained page: the HTML template with its style,
the page's script and the codec thread's script (the WebAssembly build of
the C interface, whose wasm is inlined as base64, followed by the thread's
modules) written into it, and a Content-Security-Policy that allows just
these scripts (by their hashes), the WebAssembly, workers made from them,
and no connection at all.

The modules are plain ES modules that import with named imports from
'./NAME.js' and export declarations; each becomes a function scope in one
classic script, so that the page works from file://, where a browser does
not load module scripts."""
import argparse
import base64
import hashlib
import re
import sys
from pathlib import Path

IMPORT = re.compile(r"^import \{([^}]*)\} from '\./([\w]+)\.js';\n", re.M)
EXPORT = re.compile(r"^export (?:async function|function|class|const|let) (\w+)", re.M)
ANY_MODULE_SYNTAX = re.compile(r"^\s*(import|export)\b", re.M)


def module_code(name, text):
    """The module's text as a scope: its imports read from the modules
    before it, its exports returned."""
    imports = []
    for match in IMPORT.finditer(text):
        names = [part.strip() for part in match.group(1).split(",") if part.strip()]
        bindings = ", ".join(n.replace(" as ", ": ") for n in names)
        imports.append((match.group(2), f"const {{ {bindings} }} = modules.{match.group(2)};"))
    body = IMPORT.sub("", text)
    exports = EXPORT.findall(body)
    body = re.sub(r"^export ", "", body, flags=re.M)
    leftover = ANY_MODULE_SYNTAX.search(body)
    if leftover:
        sys.exit(f"{name}.js: module syntax this build does not take: {leftover.group(0).strip()}")
    head = "\n".join(line for _, line in imports)
    code = f"modules.{name} = (() => {{\n{head}\n{body}\nreturn {{ {', '.join(exports)} }};\n}})();\n"
    return [dep for dep, _ in imports], code


def bundle(source_dir, entry):
    """Every module the entry needs, each after the modules it imports."""
    ordered, seen, active = [], set(), set()

    def visit(name):
        if name in seen:
            return
        if name in active:
            sys.exit(f"{name}.js: modules import each other in a circle")
        active.add(name)
        path = source_dir / f"{name}.js"
        deps, code = module_code(name, path.read_text(encoding="utf-8"))
        for dep in deps:
            visit(dep)
        active.discard(name)
        seen.add(name)
        ordered.append(code)

    visit(entry)
    return "(() => {\n'use strict';\nconst modules = {};\n" + "".join(ordered) + "})();\n"


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def check_embeddable(text, what):
    if re.search(r"</script", text, re.I):
        sys.exit(f"{what} holds '</script', which would end its script element early")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True, type=Path, help="the studio folder")
    parser.add_argument("--codec", required=True, type=Path, help="the C interface's WebAssembly build (one .js)")
    parser.add_argument("--output", required=True, type=Path)
    args = parser.parse_args()

    js_dir = args.source / "js"
    template = (args.source / "page" / "sti-studio.html").read_text(encoding="utf-8")
    style = (args.source / "page" / "studio.css").read_text(encoding="utf-8")
    main_script = bundle(js_dir, "main")
    worker_script = args.codec.read_text(encoding="utf-8") + "\n" + bundle(js_dir, "worker")
    for text, what in ((main_script, "the page's script"), (worker_script, "the codec thread's script"), (style, "the style")):
        check_embeddable(text, what)
    if "</style" in style.lower():
        sys.exit("the style holds '</style'")

    csp = "; ".join([
        "default-src 'none'",
        f"script-src {sha256(main_script)} 'wasm-unsafe-eval'",
        f"style-src {sha256(style)}",
        "img-src data:",
        "worker-src blob:",
        "child-src blob:",
        "connect-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = template
    for marker, text in (("@CSP@", csp), ("@STYLE@", style), ("@WORKER@", worker_script), ("@MAIN@", main_script)):
        if page.count(marker) != 1:
            sys.exit(f"the template must hold {marker} once")
        page = page.replace(marker, text)
    args.output.write_text(page, encoding="utf-8")


if __name__ == "__main__":
    main()
