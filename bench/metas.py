#!/usr/bin/env python3
"""The pictures-at-scale figures, each beside its reference, in one run; asserts nothing.

  bench/metas.py BUILD_DIR [--antes OTHER_BUILD_DIR] [--rapido]
  WINEPREFIX=... bench/metas.py WINDOWS_BUILD_DIR --wine [--antes OTHER_WINDOWS_BUILD_DIR]

BUILD_DIR is a Release build with -DZELVIK_BENCH=ON (the program, bench_memoria, the tray's
stand-in panel and the window observer). With --antes every row is measured for that build too.
--rapido uses fewer and smaller folders (a quick look, not the table's figures). With --wine the
directory holds zelvik.exe, run under Wine (its prefix as WINEPREFIX names it), and only the
memory rows are measured."""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import zelvik_e2e as e2e  # noqa: E402

QUADRO_MS = 33


def png_rgb(w, h, linha):
    """A PNG file (colour type 2) from linha(y) -> w * 3 bytes."""
    bruto = bytearray()
    for y in range(h):
        bruto.append(0)
        bruto.extend(linha(y))

    def bloco(tipo, dados):
        c = struct.pack(">I", len(dados)) + tipo + dados
        return c + struct.pack(">I", zlib.crc32(tipo + dados) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            bloco(b"IDAT", zlib.compress(bytes(bruto), 6)) + bloco(b"IEND", b""))


def arte(w, h, borda, cor=(30, 90, 160)):
    """Flat artwork on a white frame."""
    branco, figura = b"\xff\xff\xff", bytes(cor)
    cheia = branco * w
    meio = branco * borda + figura * (w - 2 * borda) + branco * borda
    return png_rgb(w, h, lambda y: cheia if y < borda or y >= h - borda else meio)


def foto(w, h, semente):
    """Photograph-like: smooth shading with sensor noise (about +-3), opaque."""
    ruido = bytearray(os.urandom(w * 3 + 4096))
    ruido = bytes((b % 7) for b in ruido)
    grad = [bytes(((60 + 150 * x // w + (semente * 37 + k * 50)) % 200) for x in range(w)
                  for k in range(3))]

    def linha(y):
        d = (y * 131) % 4096
        base = grad[0]
        fator = 120 * y // h
        return bytes((base[i] + ruido[d + i] + (fator if i % 3 == 1 else 0)) & 255
                     for i in range(w * 3))
    return png_rgb(w, h, linha)


def pss_mb(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for linha in f:
                if linha.startswith("Pss:"):
                    return int(linha.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


class Medidor:
    def __init__(self, build, tela, barramento):
        self.build, self.tela, self.bus = build, tela, barramento

    def programa(self, imagens, cpus=None, **config):
        e2e.BIN = os.path.join(self.build, "zelvik.exe" if os.environ.get("ZELVIK_WINE") else "zelvik")
        p = e2e.Programa(self.tela, config=e2e.config_com(**config), imagens=imagens,
                         ambiente={"DBUS_SESSION_BUS_ADDRESS": self.bus.endereco})
        p.env.pop("ASAN_OPTIONS", None)
        comando = ([p.wine] if p.wine else []) + [p.bin]
        if cpus:
            comando = ["taskset", "-c", cpus] + comando
        p.proc = subprocess.Popen(comando, cwd=p.outro_cwd, env=p.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return p

    def clicar(self, *itens, limite=60):
        comandos = []
        for i in itens:
            comandos += ["click", i]
        return e2e.hospedeiro(self.bus, "wait", *comandos, limite=limite)

    def lacuna(self, imagens, cpus):
        """Longest gap between moves of the walking window around one Larger, ms."""
        p = self.programa(imagens, cpus=cpus, velocidade="1.0")
        ocupados = [subprocess.Popen(["taskset", "-c", cpus, sys.executable, "-c",
                                      "while True: pass"]) for _ in range(2)]
        try:
            p.esperar_janela(limite=600)
            self.clicar()  # the tray is up
            eventos = []
            obs = threading.Thread(target=lambda: eventos.extend(
                e2e.observar(self.tela, p.janela_id, 8)))
            obs.start()
            time.sleep(2)
            self.clicar("Size/Larger")
            obs.join()
            ts = [e[1] for e in eventos if e[0] == "c"]
            return max((b - a for a, b in zip(ts, ts[1:])), default=float("nan"))
        finally:
            for o in ocupados:
                o.kill()
                o.wait()
            p.limpar()

    def saida(self, imagens):
        """Exit chosen behind 10 size changes and 15 reloads, all from one panel run: ms from
        the panel's last click to the process's end (0 when it had ended already)."""
        p = self.programa(imagens, movimento="parado")
        try:
            p.esperar_janela(limite=600)
            self.clicar()
            itens = ["Size/Smaller"] * 10 + ["Images/Reload folder"] * 15 + ["Exit"]
            self.clicar(*itens)
            t = time.monotonic()
            try:
                p.proc.wait(300)
            except subprocess.TimeoutExpired:
                return float("inf")
            return (time.monotonic() - t) * 1000
        finally:
            p.limpar()

    def pico(self, imagens):
        """Peak PSS while the folder loads, and PSS once settled, MB."""
        p = self.programa(imagens, movimento="parado")
        try:
            maior = 0.0
            fim = None
            pid = None if p.wine else p.proc.pid
            pid_filtro = [] if p.wine else ["--all", "--pid", str(p.proc.pid)]
            while True:
                if pid is None:  # under Wine, the program is a process that wine starts
                    pid = processo_wine("zelvik.exe")
                if pid is not None:
                    maior = max(maior, pss_mb(pid))
                if fim is None:
                    r = subprocess.run(["xdotool", "search", "--onlyvisible"] + pid_filtro +
                                       ["--name", "^Zelvik$"], env=self.tela.env,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                    if r.stdout.strip():
                        fim = time.monotonic() + 3
                elif time.monotonic() > fim:
                    break
                if p.proc.poll() is not None:
                    break
                time.sleep(0.01)
            return maior, pss_mb(pid) if pid is not None else 0.0
        finally:
            p.limpar()

    def pss_estavel(self, imagens):
        """PSS two seconds after the window shows, MB."""
        p = self.programa(imagens, movimento="parado")
        try:
            p.esperar_janela(limite=600)
            time.sleep(2)
            return pss_mb(processo_wine("zelvik.exe") if p.wine else p.proc.pid)
        finally:
            p.limpar()

    def inicio(self, imagens, cpus):
        """Start to the window on screen, ms."""
        p = self.programa(imagens, cpus=cpus, movimento="parado")
        t = time.monotonic()
        try:
            p.esperar_janela(limite=600)
            return (time.monotonic() - t) * 1000
        finally:
            p.limpar()

    def bench(self, cpus, *args):
        cmd = ["taskset", "-c", cpus, os.path.join(self.build, "bench", "bench_memoria"), *args]
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return float(r.stdout.split()[1])


def processo_wine(nome):
    """The newest process whose name is `nome` (what a Windows program is under Wine), or None."""
    achados = []
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/comm" % d) as f:
                    if f.read().strip() == nome:
                        achados.append(int(d))
            except OSError:
                pass
    return max(achados) if achados else None


def mediana(v):
    v = sorted(v)
    return v[len(v) // 2]


def medir(build, tela, rapido, wine=False):
    bus = e2e.Barramento()
    m = Medidor(build, tela, bus)
    n = os.cpu_count()
    oito = "0-%d" % (min(8, n) - 1)
    r = {}
    try:
        if wine:
            r["pico"] = m.pico({"m%03d.png" % k: arte(1000, 1000, 60)
                                for k in range(20 if rapido else 100)})
            r["pss_fotos"] = m.pss_estavel({"f%02d.png" % k: foto(1000, 1000, k)
                                            for k in range(10)})
            return r
        pequenas = {"p%04d.png" % k: arte(40, 48, 4) for k in range(500 if rapido else 5000)}
        mega = {"m%03d.png" % k: arte(1000, 1000, 60) for k in range(20 if rapido else 100)}
        r["lacuna_pequenas"] = m.lacuna(pequenas, "0,1")
        r["lacuna_mega"] = m.lacuna(mega, "0,1")
        r["saida"] = m.saida(pequenas)
        r["troca4"] = mediana([m.bench("0-3", "troca100") for _ in range(3)])
        for k, cpus in (("g16_1", "0"), ("g16_8", oito)):
            v = []
            for _ in range(3):
                with tempfile.TemporaryDirectory() as d:
                    v.append(m.bench(cpus, "grande16", d))
            r[k] = mediana(v)
        r["pico"] = m.pico(mega)
        r["pss_fotos"] = m.pss_estavel({"f%02d.png" % k: foto(1000, 1000, k) for k in range(10)})
        mil = {"q%04d.png" % k: arte(200, 200, 20) for k in range(200 if rapido else 1000)}
        r["inicio"] = mediana([m.inicio(mil, oito) for _ in range(3)])
    finally:
        bus.fechar()
    return r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--antes")
    ap.add_argument("--rapido", action="store_true")
    ap.add_argument("--wine", action="store_true")
    a = ap.parse_args()
    if a.wine:
        os.environ["ZELVIK_WINE"] = "wine"
    tela = e2e.Tela()
    e2e.OBSERVADOR = os.path.join(os.path.abspath(a.build), "tests", "e2e", "zelvik_observador")
    e2e.HOSPEDEIRO = os.path.join(os.path.abspath(a.build), "tests", "tray",
                                  "zelvik_hospedeiro_tray")
    try:
        agora = medir(os.path.abspath(a.build), tela, a.rapido, a.wine)
        antes = medir(os.path.abspath(a.antes), tela, a.rapido, a.wine) if a.antes else None
    finally:
        tela.fechar()

    def fig(r):
        f = {
            "pico": "%.0f / %.0f MB = x%.2f" % (r["pico"][0], r["pico"][1],
                                                r["pico"][0] / max(r["pico"][1], 1e-9)),
            "fotos": "%.1f MB" % r["pss_fotos"],
        }
        if a.wine:
            return f
        return dict(f, **{
            "gap": "%.0f / %.0f ms" % (r["lacuna_pequenas"], r["lacuna_mega"]),
            "exit": "%.0f ms" % r["saida"],
            "troca": "%.0f ms" % r["troca4"],
            "g16": "%.0f / %.0f ms = x%.2f" % (r["g16_8"], r["g16_1"], r["g16_8"] / r["g16_1"]),
            "inicio": "%.0f ms" % r["inicio"],
        })
    linhas = [
        ("gap", "longest frame gap after Larger, 2 cores + 2 busy: 5000 small / 100 of 1 MP",
         "at most %d ms (2 periods)" % (2 * QUADRO_MS)),
        ("exit", "Exit behind 10 size changes and 15 reloads (5000 small pictures)", "< 300 ms"),
        ("troca", "a size change, 100 frames of 1 MP, 4 cores", "< 250 ms"),
        ("g16", "one 16 MP picture listed, 8 cores / 1 core", "< x0.5"),
        ("pico", "PSS loading 100 frames of 1000 x 1000: peak / settled", "< x2"),
        ("fotos", "PSS, 10 photo-like pictures of 1 MP", "< 25 MB"),
        ("inicio", "start-up, 1000 pictures of 200 x 200, 8 cores", "< 500 ms"),
    ]
    if a.wine:
        linhas = [l for l in linhas if l[0] in ("pico", "fotos")]
    fa, fb = fig(agora), fig(antes) if antes else None
    print("%-80s %-26s %-26s %s" % ("figure", "this build", "before" if antes else "", "goal"))
    for k, nome, meta in linhas:
        print("%-80s %-26s %-26s %s" % (nome, fa[k], fb[k] if fb else "", meta))


if __name__ == "__main__":
    main()
