#!/usr/bin/env python3
"""What the mascot costs while a full-screen window is up; prints figures, asserts nothing.

  bench/tela_cheia.py BUILD_DIR [--segundos N]

BUILD_DIR holds zelvik and tests/e2e/zelvik_janela_teste. On Xvfb under openbox, the program
animating at 24 FPS while it walks: its CPU (all threads, schedstat) and its window's configure
events for N seconds (default 20) in the open, then as long again with an application window
in full screen on its monitor, then in the open again."""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import zelvik_e2e as e2e  # noqa: E402
import tela_cheia_apoio as apoio  # noqa: E402


def cpu_ns(pid):
    total = 0
    for t in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, t)) as f:
            total += int(f.read().split()[0])
    return total


def esperar(cond, limite=20):
    fim = time.time() + limite
    while time.time() < fim:
        if cond():
            return True
        time.sleep(0.05)
    return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--segundos", type=float, default=20)
    a = ap.parse_args()
    b = os.path.abspath(a.build)
    e2e.BIN = os.path.join(b, "zelvik")
    apoio.JANELA_TESTE = os.path.join(b, "tests", "e2e", "zelvik_janela_teste")

    tela = e2e.Tela(1280, 800)
    wm = apoio.Gerente(tela.env, ["openbox"])
    p = j = None
    try:
        esperar(lambda: "window id" in tela.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]))
        p = e2e.Programa(tela, config=e2e.config_com(bandeja="nao", intervalo_min="0.000694"))
        p.env.pop("ASAN_OPTIONS", None)
        p.iniciar()
        time.sleep(2)

        def medir():
            antes = cpu_ns(p.proc.pid)
            t0 = time.time()
            time.sleep(a.segundos)
            return (cpu_ns(p.proc.pid) - antes) / 1e9 / (time.time() - t0) * 100

        livre = medir()
        j = apoio.JanelaTeste(tela.env, 100, 100, 600, 400)
        esperar(lambda: apoio.ativa(tela) == j.id or j.pedir("ativar"))
        j.pedir("cheia 1")
        fora = esperar(lambda: apoio.estado_mapa(tela, p.janela_id) != "IsViewable")
        cheia = medir()
        j.fechar()
        j = None
        volta = esperar(lambda: apoio.estado_mapa(tela, p.janela_id) == "IsViewable")
        depois = medir()
        print("CPU per cent of one core, walking and animating at 24 FPS, %.0f s each:"
              % a.segundos)
        print("  in the open                 %6.3f %%" % livre)
        print("  full-screen window up       %6.3f %%%s" % (cheia, "" if fora else
                                                          "  (the mascot never stepped aside)"))
        print("  in the open again           %6.3f %%%s" % (depois, "" if volta else
                                                          "  (the mascot never came back)"))
    finally:
        if j:
            j.fechar()
        if p:
            p.limpar()
        wm.fechar()
        tela.fechar()


if __name__ == "__main__":
    main()
