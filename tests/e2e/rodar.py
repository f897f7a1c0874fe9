"""Runs unittest test names (as `python3 -m unittest -v` does) and tells CTest what happened by
the exit status: 0 when a case ran and passed, 1 on any failure or error or when nothing ran,
77 (the tests' SKIP_RETURN_CODE) when every case was skipped, so that a test whose tools are
missing shows as skipped, not passed.

Usage: python3 rodar.py name [name...], in the folder that holds the test modules. ZELVIK_FILTRO,
when set, holds unittest -k patterns (separated by blanks) that pick the cases to run."""

import os
import sys
import unittest

PULADO = 77


def main():
    # The test modules live in the working directory, not beside this script.
    sys.path.insert(0, os.getcwd())
    filtro = []
    for padrao in os.environ.get("ZELVIK_FILTRO", "").split():
        filtro += ["-k", padrao]
    prog = unittest.main(module=None, argv=["rodar"] + filtro + sys.argv[1:], exit=False,
                         verbosity=2)
    r = prog.result
    if not r.wasSuccessful():
        return 1
    pulados = len(r.skipped)
    if r.testsRun > pulados:
        return 0
    if pulados:
        print("all %d case(s) skipped" % pulados, file=sys.stderr)
        return PULADO
    print("no test ran", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
