#!/usr/bin/env python3
"""Start-up and exit of the mascot with a healthy session bus and with a frozen one (stopped,
not dead: it accepts connections and never answers), tray icon on. Prints each figure's range
over the runs; asserts nothing.
    python3 bench/barramento.py BUILD [runs]        (BUILD holds the zelvik binary)"""

import os
import sys
import time

raiz = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if len(sys.argv) < 2:
    sys.exit(__doc__)
os.environ["ZELVIK_BIN"] = os.path.join(os.path.abspath(sys.argv[1]), "zelvik")
sys.path.insert(0, os.path.join(raiz, "tests", "e2e"))
from zelvik_e2e import Barramento, Programa, Tela, config_com  # noqa: E402

RODADAS = int(sys.argv[2]) if len(sys.argv) > 2 else 5


def uma(tela, bus):
    p = Programa(tela, config=config_com(bandeja="sim"),
                 ambiente={"DBUS_SESSION_BUS_ADDRESS": bus.endereco})
    try:
        antes = time.monotonic()
        p.iniciar()
        inicio = time.monotonic() - antes
        time.sleep(0.5)
        base = p.janelas()
        p.clique_direito(*p.centro())
        fim = time.time() + 10
        while len(p.janelas()) <= len(base) and time.time() < fim:
            time.sleep(0.02)
        time.sleep(0.2)
        p.teclas(*(["Down"] * 11))
        antes = time.monotonic()
        p.xdo("key", "Return")
        p.proc.wait(20)
        saida = time.monotonic() - antes
        return inicio, saida
    finally:
        p.limpar()


def main():
    tela = Tela()
    resultados = {}
    try:
        for nome in ("healthy", "frozen"):
            vals = []
            for _ in range(RODADAS):
                bus = Barramento()
                try:
                    if nome == "frozen":
                        bus.congelar()
                    vals.append(uma(tela, bus))
                finally:
                    bus.fechar()
            resultados[nome] = vals
    finally:
        tela.fechar()
    for nome, vals in resultados.items():
        ini = sorted(v[0] for v in vals)
        sai = sorted(v[1] for v in vals)
        print("%-8s bus: start-up to a visible window %.3f-%.3f s (median %.3f), "
              "Exit to the end of the process %.3f-%.3f s (median %.3f)" % (
                  nome, ini[0], ini[-1], ini[len(ini) // 2], sai[0], sai[-1], sai[len(sai) // 2]))


if __name__ == "__main__":
    main()
