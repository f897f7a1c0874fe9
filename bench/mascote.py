#!/usr/bin/env python3
"""Figures of the running program on Xvfb; prints them, asserts nothing.

  bench/mascote.py BUILD_DIR [--segundos N] [--longo MINUTOS]

BUILD_DIR is a Release build configured with -DZELVIK_BENCH=ON (it holds zelvik,
bench/referencia_xlib and tests/e2e/zelvik_observador). Side by side for N seconds (default 30):
the program walking at the default speed, the program playing a 24 FPS animation of 12 frames
while it walks, and a bare Xlib program that only moves a window of the same size every 33 ms.
Then: resident memory with the built-in pictures and with 100 frames of 1000 x 1000, the time
from process start to the first frame, the frame pacing, the switch rate at 24 FPS and, with
--longo, resident memory over that many minutes of animation."""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import zelvik_e2e as e2e  # noqa: E402

HZ = os.sysconf("SC_CLK_TCK")


def cpu_ns(pid):
    """CPU time of every thread, in nanoseconds (schedstat), and utime+stime ticks."""
    total = 0
    for t in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, t)) as f:
            total += int(f.read().split()[0])
    with open("/proc/%d/stat" % pid) as f:
        campos = f.read().rsplit(")", 1)[1].split()
    return total, int(campos[11]) + int(campos[12])


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for linha in f:
            if linha.startswith("VmRSS:"):
                return int(linha.split()[1])
    return 0


def quadros_animacao(n, w=368, h=420):
    # Ellipses ever wider: every frame has a shape and, once scaled, a width of its own.
    out = {}
    for k in range(n):
        rx, ry = 90 + 7 * k, 190

        def px(x, y, rx=rx, k=k):
            d = ((x - w / 2) / rx) ** 2 + ((y - h / 2) / ry) ** 2
            return (40 + 15 * k, 120, 200 - 10 * k, 255) if d < 1 else (0, 0, 0, 0)
        out["frame_%02d.png" % k] = e2e.png_rgba(w, h, px)
    return out


def quadros_grandes(n):
    # 1000 x 1000 on a white frame: what a user's numbered frames might be.
    base = e2e.png_rgba(1000, 1000, lambda x, y: (255, 255, 255, 255)
                        if x < 60 or y < 60 or x > 940 or y > 940 else (30, 90, 160, 255))
    return {"big_%03d.png" % k: base for k in range(n)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--segundos", type=float, default=30)
    ap.add_argument("--longo", type=float, default=0)
    a = ap.parse_args()
    b = os.path.abspath(a.build)
    e2e.BIN = os.path.join(b, "zelvik")
    e2e.OBSERVADOR = os.path.join(b, "tests", "e2e", "zelvik_observador")
    ref_bin = os.path.join(b, "bench", "referencia_xlib")

    tela = e2e.Tela()
    progs = []
    try:
        andar = e2e.Programa(tela)
        animar = e2e.Programa(tela, config=e2e.config_com(intervalo_min="0.000694"),
                              imagens=quadros_animacao(12))
        progs += [andar, animar]
        for p in progs:
            p.env.pop("ASAN_OPTIONS", None)
            p.iniciar()
        ref = subprocess.Popen([ref_bin, "168", "192"], env=tela.env)
        time.sleep(3)
        pids = {"walking": andar.proc.pid, "animating (24 FPS)": animar.proc.pid,
                "reference (bare Xlib)": ref.pid}
        antes = {k: cpu_ns(v) for k, v in pids.items()}
        t0 = time.time()
        time.sleep(a.segundos)
        dt = time.time() - t0
        depois = {k: cpu_ns(v) for k, v in pids.items()}
        cpu = {k: (depois[k][0] - antes[k][0]) / 1e9 / dt * 100 for k in pids}
        ticks = {k: (depois[k][1] - antes[k][1]) / HZ / dt * 100 for k in pids}
        r = cpu["reference (bare Xlib)"] or 1e-9
        print("CPU over %.0f s, per cent of one core (schedstat; utime+stime in brackets):" % dt)
        for k in pids:
            print("  %-24s %6.3f %%  [%5.2f %%]  x%.2f of the reference" % (k, cpu[k], ticks[k],
                                                                           cpu[k] / r))
        print("  animating / walking      x%.2f" % (cpu["animating (24 FPS)"] / max(cpu["walking"], 1e-9)))
        print("Resident memory: walking with the built-in pictures %.1f MB, animating 12 frames %.1f MB"
              % (rss_kb(andar.proc.pid) / 1024, rss_kb(animar.proc.pid) / 1024))

        ev = e2e.observar(tela, andar.janela_id, 10)
        ts = [e[1] for e in ev if e[0] == "c"]
        iv = sorted(b2 - a2 for a2, b2 in zip(ts, ts[1:]))
        if iv:
            print("Frame pacing (walking, %d moves): mean %.2f ms, p99 %.2f ms, max %.2f ms"
                  % (len(iv), statistics.mean(iv), iv[int(len(iv) * 0.99)], iv[-1]))
        # Every frame has a size of its own, so each switch resizes the window.
        ev = [e for e in e2e.observar(tela, animar.janela_id, 10) if e[0] == "c"]
        trocas = sum(1 for a2, b2 in zip(ev, ev[1:]) if a2[4:6] != b2[4:6])
        print("Switch rate at 24 FPS: %.2f switches a second" % (trocas / 10.0))
        ref.kill()
        ref.wait()

        if a.longo:
            print("Resident memory over %.0f minutes of animation (MB):" % a.longo)
            inicio = rss_kb(animar.proc.pid)
            fim_t = time.time() + a.longo * 60
            amostras = []
            while time.time() < fim_t:
                amostras.append(rss_kb(animar.proc.pid))
                time.sleep(10)
            print("  start %.1f, end %.1f, max %.1f, growth %.2f MB" % (
                inicio / 1024, amostras[-1] / 1024, max(amostras) / 1024,
                (amostras[-1] - inicio) / 1024))
        for p in progs:
            p.limpar()
        progs = []

        grande = e2e.Programa(tela, config=e2e.config_com(movimento="parado"),
                              imagens=quadros_grandes(100))
        progs.append(grande)
        grande.env.pop("ASAN_OPTIONS", None)
        t = time.time()
        grande.iniciar()
        print("100 frames of 1000 x 1000: ready in %.2f s, resident memory %.1f MB"
              % (time.time() - t, rss_kb(grande.proc.pid) / 1024))
        grande.limpar()
        progs = []

        tempos = []
        for _ in range(7):
            p = e2e.Programa(tela)
            p.env.pop("ASAN_OPTIONS", None)
            t = time.perf_counter()
            p.proc = subprocess.Popen([p.bin], cwd=p.outro_cwd, env=p.env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            while True:
                r2 = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zelvik$"],
                                    env=tela.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
                if r2.stdout.strip():
                    break
            tempos.append((time.perf_counter() - t) * 1000)
            p.limpar()
        print("Start to first frame on screen: median %.0f ms (min %.0f, max %.0f; includes the "
              "polling)" % (statistics.median(tempos), min(tempos), max(tempos)))
    finally:
        for p in progs:
            p.limpar()
        tela.fechar()


if __name__ == "__main__":
    main()
