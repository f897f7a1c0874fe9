"""zelvik.exe under Wine on a display of its own: start-up save, the colour-keyed window on the
floor of the work area, walking, the pop-up menu and Exit."""

import os
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from zelvik_e2e import CasoE2E, arquivo_ini, config_com, contar_chave, pixel, png_rgba  # noqa: E402

VERMELHO = (200, 30, 30)
ICO = os.path.join(os.path.dirname(os.environ.get("ZELVIK_BIN", "")), "gerado", "zelvik.ico")


def icones_da_janela(tela, janela):
    """The window icons Wine hands the X server: {(w, h): [ARGB, ...]}."""
    out = tela.x(["xprop", "-id", str(janela), "-notype", "-f", "_NET_WM_ICON", "32c",
                  "_NET_WM_ICON"])
    if "=" not in out:
        return {}
    nums = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    r, i = {}, 0
    while i + 2 <= len(nums):
        w, h = nums[i], nums[i + 1]
        r[(w, h)] = nums[i + 2:i + 2 + w * h]
        i += 2 + w * h
    return r


def entradas_ico(dados):
    """{side: [ARGB, ...] top-down} for the 32-bit BMP entries of an .ico file."""
    r = {}
    for k in range(struct.unpack("<H", dados[4:6])[0]):
        lado, _, _, _, _, bits, tam, desl = struct.unpack("<BBBBHHII", dados[6 + 16 * k:22 + 16 * k])
        img = dados[desl:desl + tam]
        if bits != 32 or img[:4] != struct.pack("<I", 40):
            continue
        px = img[40:40 + lado * lado * 4]
        linhas = [px[y * lado * 4:(y + 1) * lado * 4] for y in range(lado)][::-1]
        r[lado] = [struct.unpack("<I", l[4 * x:4 * x + 4])[0] for l in linhas for x in range(lado)]
    return r


def ico_solido(argb):
    """A zelvik.ico of one colour at 16 and 32 pixels."""
    cab, corpo = struct.pack("<HHH", 0, 1, 2), b""
    for lado in (16, 32):
        img = (struct.pack("<IiiHHIIiiII", 40, lado, 2 * lado, 1, 32, 0, 0, 0, 0, 0, 0) +
               struct.pack("<I", argb) * (lado * lado) + b"\0" * (4 * lado))
        cab += struct.pack("<BBBBHHII", lado, lado, 0, 0, 1, 32, len(img), 6 + 32 + len(corpo))
        corpo += img
    return cab + corpo


class Wine(CasoE2E):
    def test_starts_shows_walks_and_obeys_the_menu(self):
        p = self.programa()
        p.iniciar()
        self.assertEqual(p.config(), arquivo_ini())
        self.esperar(lambda: p.geometria()[2:] == (168, 192), limite=10, msg="sprite size")
        x, y, w, h = p.geometria()
        self.assertEqual(y + h, 1040)
        cap = self.tela.captura()
        self.tela.salvar_captura(os.path.join(os.environ.get("ZELVIK_BUILD", "/tmp"), "wine.png"))
        self.assertEqual(contar_chave(cap), 0)
        self.assertEqual(pixel(cap, x, y), (0, 0, 0))  # a see-through corner shows the desktop
        time.sleep(1.0)
        self.assertNotEqual(p.geometria()[0], x, "not walking")

        p.escolher((2, "Right"), (0, "Return"))  # Size > Larger
        self.esperar(lambda: p.valor("tamanho_pct") == "20.5", msg="20.5 written")
        self.esperar(lambda: p.geometria()[3] == 213, msg="taller mascot")
        p.escolher((11, "Return"))  # Exit
        self.assertEqual(p.terminar(20), 0)
        self.assertEqual(p.config(), config_com(tamanho_pct="20.5"))

    def test_a_program_folder_of_300_characters_shows_its_pictures(self):
        raiz = self.programa().raiz  # a scratch folder that is cleaned up with the test
        pasta = os.path.join(raiz, *(["p" * 100] * 3))
        self.assertGreaterEqual(len(pasta), 300)
        figura = png_rgba(100, 50, lambda x, y: VERMELHO + (255,))
        p = self.programa(pasta=pasta, imagens={"a.png": figura},
                          config=config_com(movimento="parado"))
        with open(os.path.join(pasta, "zelvik.ico"), "wb") as f:
            f.write(ico_solido(0xFF2040C0))
        p.iniciar()
        self.esperar(lambda: p.geometria()[2] == 2 * p.geometria()[3], limite=10,
                     msg="the picture's 2:1 shape, not an emblem's")
        x, y, w, h = p.geometria()
        cap = self.tela.captura()
        self.assertEqual(pixel(cap, x + w // 2, y + h // 2), VERMELHO)
        self.assertEqual(p.config(), config_com(movimento="parado"))
        icones = self.esperar(lambda: icones_da_janela(self.tela, p.janela_id), msg="an icon")
        self.assertEqual(icones.get((32, 32)), [0xFF2040C0] * (32 * 32), "zelvik.ico not used")
        p.escolher((11, "Return"))  # Exit
        self.assertEqual(p.terminar(20), 0)

    def test_a_right_press_during_a_drag_leaves_the_drag_going(self):
        p = self.programa(config=config_com(movimento="parado"))
        p.iniciar()
        self.esperar(lambda: p.geometria()[2:] == (168, 192), limite=10, msg="sprite size")
        x, y, w, h = p.geometria()
        px, py = x + w // 2, y + h // 2  # grabbed in the middle of the picture
        self.assertNotEqual(pixel(self.tela.captura(), px, py), (0, 0, 0), "see-through there")
        dx, dy = px - x, py - y
        p.mover_ponteiro(px, py)
        time.sleep(0.2)
        p.xdo("mousedown", 1)
        time.sleep(0.2)
        # Still under the press's own grab, any jump is followed: to a fixed point, so the rest
        # of the path, the menu and its test region are on the screen wherever the mascot began.
        mx, my = 600, 700
        p.mover_ponteiro(mx, my)
        self.esperar(lambda: p.geometria()[:2] == (mx - dx, my - dy), msg="dragged")
        # The pop-up opens at the pointer: wait until it shows, then until Escape has closed it.
        def perto(cap):
            return [pixel(cap, mx + i, my + j) for i in range(4, 120, 9) for j in range(4, 80, 7)]
        antes = perto(self.tela.captura())
        p.xdo("click", 3)
        self.esperar(lambda: perto(self.tela.captura()) != antes, limite=15, msg="the menu shows")
        time.sleep(0.2)
        p.teclas("Escape")
        self.esperar(lambda: perto(self.tela.captura()) == antes, limite=15, msg="the menu closes")
        time.sleep(0.3)
        # A drag as a hand makes it, in small steps: under Wine a capture taken back after a menu
        # sees the pointer only over the program's own windows.
        for k in range(1, 21):
            alvo = (mx + 10 * k - dx, my - 10 * k - dy)
            p.mover_ponteiro(alvo[0] + dx, alvo[1] + dy)
            self.esperar(lambda: p.geometria()[:2] == alvo,
                         msg="following the pointer after the menu (step %d)" % k)
        p.xdo("mouseup", 1)
        time.sleep(0.5)
        p.mover_ponteiro(50, 50)
        time.sleep(0.5)
        self.assertEqual(p.geometria()[:2], alvo, "still dragging after the release")
        self.assertEqual(p.config(), config_com(movimento="parado"), "a menu item was chosen")
        p.escolher((11, "Return"))  # Exit
        self.assertEqual(p.terminar(20), 0)

    def test_without_the_imaging_component_it_says_so_and_stops(self):
        sobreposicoes = os.environ.get("WINEDLLOVERRIDES", "")
        p = self.programa(ambiente={
            "WINEDLLOVERRIDES": (sobreposicoes + ";" if sobreposicoes else "") + "windowscodecs=d"})
        p.iniciar(esperar=False)
        try:
            _, erro = p.proc.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            p.matar()
            self.fail("the program did not stop")
        self.assertEqual(p.proc.returncode, 1)
        linhas = [l for l in erro.decode("utf-8").splitlines() if l.startswith("zelvik:")]
        self.assertEqual(len(linhas), 1, erro)
        self.assertIn("biblioteca de imagens", linhas[0])
        self.assertIn("windowscodecs", linhas[0])
        self.assertEqual(os.listdir(p.pasta), ["zelvik.exe"], "a file was written")
        r = subprocess.run(["xdotool", "search", "--name", "^Zelvik$"], env=self.tela.env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        self.assertEqual(r.stdout, b"", "a window was made")

    def test_the_window_icon_is_the_programs_own_unless_zelvik_ico_is_there(self):
        with open(ICO, "rb") as f:
            embutido = entradas_ico(f.read())
        self.assertEqual(sorted(embutido), [16, 20, 24, 32, 48, 64])
        p = self.programa(config=config_com(movimento="parado", bandeja="nao"))
        p.iniciar()
        icones = self.esperar(lambda: icones_da_janela(self.tela, p.janela_id), msg="an icon")
        for lado in (16, 32):
            self.assertEqual(icones.get((lado, lado)), embutido[lado], "%d px" % lado)
        p.matar()

        proprio = self.programa(config=config_com(movimento="parado", bandeja="nao"))
        with open(os.path.join(proprio.pasta, "zelvik.ico"), "wb") as f:
            f.write(ico_solido(0xFF2040C0))
        proprio.iniciar()
        icones = self.esperar(lambda: icones_da_janela(self.tela, proprio.janela_id), msg="icon")
        self.assertEqual(icones.get((32, 32)), [0xFF2040C0] * (32 * 32))


if __name__ == "__main__":
    unittest.main()
