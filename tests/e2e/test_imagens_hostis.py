"""Picture files that could hang, bloat or hide the mascot: FIFOs swapped in while the folder is
read, a tiny file that scales to a huge strip under an address-space limit, pictures larger than
any screen."""

import os
import resource
import shutil
import subprocess
import threading
import time
import unittest
import struct
import zlib

from zelvik_e2e import CasoE2E, config_com, pixel, png_rgba

RECARREGAR = ((4, "Right"), (5, "Return"))
SAIR = ((11, "Return"),)
RAIZ = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
GB = 1 << 30


def png_faixas(w, h, esquerda, direita):
    """A w x h opaque PNG, left half one colour, right half another, compressed row by row."""
    meio = w // 2
    linha = b"\x00" + bytes(esquerda) * meio + bytes(direita) * (w - meio)

    def bloco(tipo, dados):
        c = struct.pack(">I", len(dados)) + tipo + dados
        return c + struct.pack(">I", zlib.crc32(tipo + dados) & 0xffffffff)
    z = zlib.compressobj(1)
    partes = [z.compress(linha) for _ in range(h)] + [z.flush()]
    return (b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            bloco(b"IDAT", b"".join(partes)) + bloco(b"IEND", b""))


def versao_release():
    """The program built without sanitizers (they cannot run under an address-space limit), in
    a build directory of its own beside the test build; built on first use."""
    build = os.environ.get("ZELVIK_BUILD", "/tmp")
    pasta = os.path.join(build, "e2e-release")
    subprocess.run(["cmake", "-S", RAIZ, "-B", pasta, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    subprocess.run(["cmake", "--build", pasta, "--target", "zelvik", "-j", "8"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)
    return os.path.join(pasta, "zelvik")


class Trocador(threading.Thread):
    """Renames FIFOs over the pictures and the pictures back, in a loop, until stopped."""

    def __init__(self, pasta, nomes, dados):
        super().__init__(daemon=True)
        self.pasta, self.nomes, self.dados = pasta, nomes, dados
        self.parar = threading.Event()
        self.trocas = 0

    def run(self):
        fifo, png = os.path.join(self.pasta, ".fifo"), os.path.join(self.pasta, ".novo")
        while not self.parar.is_set():
            for nome in self.nomes:
                alvo = os.path.join(self.pasta, nome)
                os.mkfifo(fifo)
                os.rename(fifo, alvo)
                self.trocas += 1
                time.sleep(0.0005)
                with open(png, "wb") as f:
                    f.write(self.dados)
                os.rename(png, alvo)


class ImagensHostis(CasoE2E):
    def anda(self, p):
        x0 = p.geometria()[0]
        self.esperar(lambda: p.geometria()[0] != x0, limite=10, msg="the mascot walks")

    def test_fifos_trocados_durante_a_leitura_nao_congelam(self):
        dados = png_rgba(40, 60, lambda x, y: (40, 120, 200, 255))
        nomes = ["q%02d.png" % i for i in range(30)]
        p = self.programa(config=config_com(bandeja="nao"), imagens={n: dados for n in nomes})
        trocador = Trocador(os.path.join(p.pasta, "image"), nomes, dados)
        trocador.start()
        try:
            for _ in range(3):
                p.iniciar(esperar=False)
                p.esperar_janela(limite=60)
                self.anda(p)
                for _ in range(3):
                    p.escolher(*RECARREGAR)
                    self.anda(p)
                p.escolher(*SAIR)
                self.assertEqual(p.terminar(limite=30), 0)
        finally:
            trocador.parar.set()
            trocador.join(10)
        self.assertGreater(trocador.trocas, 100)

    def test_tira_minuscula_sob_limite_de_memoria(self):
        tira = png_rgba(10000, 1, lambda x, y: (200, 30, 30, 255))
        self.assertLess(len(tira), 200)
        p = self.programa(config=config_com(bandeja="nao"), imagens={"tira.png": tira})
        shutil.copy2(versao_release(), p.bin)  # a copy: the program directory is the binary's
        limite = lambda: resource.setrlimit(resource.RLIMIT_AS, (GB, GB))
        t0 = time.time()
        p.proc = subprocess.Popen([p.bin], cwd=p.outro_cwd, env=p.env, preexec_fn=limite,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        p.esperar_janela(limite=30)
        primeiro = time.time() - t0
        # The strip shrinks to the work area's width, aspect kept: 800 000 x 80 -> 1920 x 1.
        self.esperar(lambda: p.geometria()[2:] == (1920, 1), limite=10, msg="the strip's size")
        time.sleep(1.0)
        self.assertIsNone(p.proc.poll(), "the program ended")
        # A bound far above a normal start, far below the seconds a gigabyte strip would take.
        self.assertLess(primeiro, 15.0)
        p.matar()

    def test_foto_9000_e_tira_8193_aparecem(self):
        azul, amarelo, vermelho, verde = (30, 90, 160), (230, 200, 20), (200, 30, 30), (30, 200, 30)
        foto = png_faixas(9000, 9000, azul, amarelo)
        p = self.programa(config=config_com(bandeja="nao", movimento="parado"),
                          imagens={"foto.png": foto})
        p.iniciar(esperar=False)
        p.esperar_janela(limite=180)
        self.esperar(lambda: p.geometria()[2:] == (192, 192), limite=10, msg="192 x 192 photo")
        x, y, w, h = p.geometria()
        cap = self.tela.captura()
        self.assertEqual(pixel(cap, x + w // 4, y + h // 2), azul)
        self.assertEqual(pixel(cap, x + 3 * w // 4, y + h // 2), amarelo)
        p.matar()

        tira = png_faixas(8193, 1, vermelho, verde)
        q = self.programa(config=config_com(bandeja="nao"), imagens={"tira.png": tira})
        q.iniciar(esperar=False)
        q.esperar_janela(limite=60)
        # 655 440 x 80 shrinks to the work area's width: 1920 x 1.
        self.esperar(lambda: q.geometria()[2:] == (1920, 1), limite=10, msg="the strip's size")
        # Its halves in their colours once painted (the seam between them is blended by the
        # scaling).
        def metades():
            x, y, w, _ = q.geometria()
            cap = self.tela.captura()
            return pixel(cap, x + w // 4, y), pixel(cap, x + 3 * w // 4, y)
        self.esperar(lambda: metades() == (vermelho, verde), limite=30, msg="the strip painted")
        self.assertIsNone(q.proc.poll())


if __name__ == "__main__":
    unittest.main()
