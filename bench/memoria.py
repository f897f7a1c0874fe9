#!/usr/bin/env python3
"""Memory and many-core figures, ours beside a reference, measured in one run; asserts nothing.

  bench/memoria.py BUILD_DIR [--antes OTHER_BUILD_DIR]

BUILD_DIR is a Release build with -DZELVIK_BENCH=ON. With --antes, every row is measured for that
build too, in the same run, and the ratio is printed. The decode row is set beside Pillow when
python3-pil is installed (bash bench/setup.sh)."""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import zelvik_e2e as e2e  # noqa: E402


def pss_mb(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for linha in f:
            if linha.startswith("Pss:"):
                return int(linha.split()[1]) / 1024
    return 0.0


def arte(w, h, borda):
    return e2e.png_rgba(w, h, lambda x, y: (255, 255, 255, 255)
                        if x < borda or y < borda or x >= w - borda or y >= h - borda
                        else (30, 90, 160, 255))


def pss_programa(build, tela, imagens):
    e2e.BIN = os.path.join(build, "zelvik")
    p = e2e.Programa(tela, config=e2e.config_com(movimento="parado"), imagens=imagens)
    p.env.pop("ASAN_OPTIONS", None)
    try:
        p.iniciar()
        time.sleep(2)
        return pss_mb(p.proc.pid)
    finally:
        p.limpar()


def linha_bench(build, cpus, *args):
    cmd = [os.path.join(build, "bench", "bench_memoria"), *args]
    if cpus:
        cmd = ["taskset", "-c", cpus] + cmd
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return r.stdout.split()[1:]


PILLOW = """
import io, sys, time
from PIL import Image
dados = open(sys.argv[1], "rb").read()
t = []
for _ in range(15):
    t0 = time.perf_counter()
    Image.open(io.BytesIO(dados)).convert("RGBA").load()
    t.append((time.perf_counter() - t0) * 1000 / 4.0)
print(sorted(t)[len(t) // 2])
"""


def quadro_4mp():
    return arte(2000, 2000, 100)


def pillow_ms_mp():
    """Pillow decoding the same 4 MP picture, ms per MP; None when no Python here has Pillow."""
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        f.write(quadro_4mp())
        f.flush()
        for py in (sys.executable, "/usr/bin/python3"):
            r = subprocess.run([py, "-c", PILLOW, f.name], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
            if r.returncode == 0:
                return float(r.stdout)
    return None


def medir(build, tela):
    r = {}
    todos = "0-%d" % (os.cpu_count() - 1)
    grande = arte(1000, 1000, 60)
    r["pss100"] = pss_programa(build, tela, {"big_%03d.png" % k: grande for k in range(100)})
    um = arte(1000, 1000, 60)
    r["pss10"] = pss_programa(build, tela, {"p%02d.png" % k: um for k in range(10)})
    with tempfile.TemporaryDirectory() as d:
        rss, vivo, _ = linha_bench(build, todos, "rss50", d)
        r["rss50"] = (int(rss) / 2**20, int(vivo) / 2**20)
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        f.write(quadro_4mp())
        f.flush()
        nosso, qt = linha_bench(build, todos, "decodificar", f.name)
    r["dec"] = (float(nosso), float(qt))
    for k, cpus in (("g16_1", "0"), ("g16_n", todos)):
        v = []
        for _ in range(5):
            with tempfile.TemporaryDirectory() as d:
                v.append(float(linha_bench(build, cpus, "grande16", d)[0]))
        r[k] = sorted(v)[len(v) // 2]
    r["troca4"] = float(linha_bench(build, "0-3", "troca100")[0])
    return r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--antes")
    a = ap.parse_args()
    tela = e2e.Tela()
    e2e.OBSERVADOR = os.path.join(os.path.abspath(a.build), "tests", "e2e", "zelvik_observador")
    try:
        agora = medir(os.path.abspath(a.build), tela)
        antes = medir(os.path.abspath(a.antes), tela) if a.antes else None
    finally:
        tela.fechar()
    pil = pillow_ms_mp()
    n = os.cpu_count()

    def col(k, fmt, i=None):
        v = agora[k] if i is None else agora[k][i]
        s = fmt % v
        if antes:
            w = antes[k] if i is None else antes[k][i]
            s += "  (before " + fmt % w + ", x%.2f)" % (v / w if w else 0)
        return s

    print("%-58s %s" % ("figure", "ours  [reference]"))
    print("%-58s %s  [full-size RGBA 100 x 3.1 MB; goal < 60]" % (
        "PSS, 100 frames of 1000 x 1000, MB", col("pss100", "%.1f")))
    print("%-58s %s  [goal < 30]" % ("PSS, 10 pictures of 1 MP, MB", col("pss10", "%.1f")))
    rss, vivo = agora["rss50"]
    print("%-58s %.0f MB, live %.0f MB: x%.2f  [goal <= x1.2]%s" % (
        "RSS after listing 50 pictures of 4 MP, %d threads" % n, rss, vivo, rss / vivo,
        "  (before x%.2f)" % (antes["rss50"][0] / antes["rss50"][1]) if antes else ""))
    nosso, qt = agora["dec"]
    print("%-58s %.2f  [QImageReader::read alone %.2f: x%.2f%s]" % (
        "decode, ms per MP", nosso, qt, nosso / qt,
        "; Pillow %.2f: x%.2f" % (pil, nosso / pil) if pil else "; Pillow not installed"))
    print("%-58s %s vs %s ms  [x%.2f of one core]" % (
        "one 16 MP picture listed, %d cores vs 1" % n, col("g16_n", "%.0f"), col("g16_1", "%.0f"),
        agora["g16_n"] / agora["g16_1"]))
    print("%-58s %s  [goal < 300]" % ("a size change with 100 frames of 1 MP, 4 cores, ms",
                                      col("troca4", "%.0f")))


if __name__ == "__main__":
    main()
