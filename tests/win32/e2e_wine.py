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
TEXTO_CAIXA = os.environ.get("ZELVIK_TEXTO_CAIXA", "")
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


def textos_das_caixas(p):
    """The texts of the message boxes titled "Zelvik" that the program's Wine shows, one a box,
    read inside Wine by texto_caixa.exe."""
    if not TEXTO_CAIXA or not os.path.exists(TEXTO_CAIXA):
        raise unittest.SkipTest("texto_caixa.exe not built")
    r = subprocess.run([p.wine, TEXTO_CAIXA], env=p.env, stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, timeout=60)
    return [l for l in r.stdout.decode("utf-8").splitlines() if l]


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
        self.esperar(lambda: p.geometria()[0] != x, msg="walking")

        p.escolher((2, "Right"), (0, "Return"))  # Size > Larger
        self.esperar(lambda: p.valor("tamanho_pct") == "20.5", msg="20.5 written")
        self.esperar(lambda: p.geometria()[3] == 213, limite=30, msg="taller mascot")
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

    def test_without_the_imaging_component_it_says_so_in_a_box_and_stops(self):
        """Started with no console to hear it, the program says it in a box (and on the error
        stream it was given), in the system's language; closed, it ends with status 1 having
        written nothing."""
        sobreposicoes = os.environ.get("WINEDLLOVERRIDES", "")
        p = self.programa(ambiente={
            "WINEDLLOVERRIDES": (sobreposicoes + ";" if sobreposicoes else "") + "windowscodecs=d"})
        p.iniciar(esperar=False)

        def caixas():
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zelvik$"],
                               env=self.tela.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, timeout=30)
            return r.stdout.split()
        try:
            caixa = self.esperar(caixas, limite=60, msg="the box")
            self.assertEqual(len(caixa), 1, "one box, no mascot window")
            x, y, w, h = p._geometria_de(caixa[0])
            self.assertGreater(w, 200, "too narrow for a message box")
            self.assertIsNone(p.proc.poll(), "ended before the box was closed")
            self.assertEqual(os.listdir(p.pasta), ["zelvik.exe"], "a file was written")
            texto = self.esperar(lambda: textos_das_caixas(p), limite=30, msg="the box's text")
            self.assertEqual(len(texto), 1, texto)
            self.assertIn("The Windows Imaging Component (WIC, windowscodecs.dll) was not found",
                          texto[0])  # LANG=en_US: English
            self.assertIn("winetricks windowscodecs", texto[0])
            # Closed with its one button, by the keyboard, until the program has ended.
            fim = time.time() + 30
            while p.proc.poll() is None and time.time() < fim:
                ids = caixas()
                if ids:
                    p.xdo("windowfocus", ids[0].decode())
                    p.teclas("Return")
                time.sleep(0.3)
            _, erro = p.proc.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            p.matar()
            self.fail("the program did not stop")
        self.assertEqual(p.proc.returncode, 1)
        linhas = [l for l in erro.decode("utf-8").splitlines() if l.startswith("zelvik:")]
        self.assertEqual(len(linhas), 1, erro)
        self.assertIn("Windows Imaging Component", linhas[0])  # LANG=en_US: English
        self.assertIn("windowscodecs", linhas[0])
        self.assertEqual(os.listdir(p.pasta), ["zelvik.exe"], "a file was written")
        self.assertEqual(caixas(), [], "a window is left")

    def janelas_zelvik(self):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zelvik$"],
                           env=self.tela.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           timeout=30)
        return set(r.stdout.split())

    def um_aviso(self, p, inicio):
        """Larger twice and Slower: the first change opens one box, whose text begins with
        `inicio` and names the program folder; the others say nothing, and each is in force."""
        p.iniciar()
        self.esperar(lambda: p.geometria()[2:] == (168, 192), limite=10, msg="sprite size")
        base = self.janelas_zelvik()
        time.sleep(1.0)
        self.assertEqual(self.janelas_zelvik(), base, "a box at start-up")
        p.escolher((2, "Right"), (0, "Return"))  # Size > Larger
        caixa = self.esperar(lambda: self.janelas_zelvik() - base, limite=15, msg="the box")
        self.assertEqual(len(caixa), 1)
        texto = self.esperar(lambda: textos_das_caixas(p), limite=30, msg="the box's text")
        self.assertEqual(len(texto), 1, texto)
        self.assertTrue(texto[0].startswith(inicio), texto[0])
        self.assertIn("\\n" + "Z:" + p.pasta.replace("/", "\\"), texto[0], "the folder named")
        self.esperar(lambda: p.geometria()[3] == 213, limite=30, msg="the change in force")
        fim = time.time() + 20
        while self.janelas_zelvik() - base and time.time() < fim:
            p.xdo("windowfocus", sorted(caixa)[0].decode())
            p.teclas("Return")
            time.sleep(0.3)
        self.assertEqual(self.janelas_zelvik() - base, set(), "the box did not close")
        p.escolher((2, "Right"), (0, "Return"))
        self.esperar(lambda: p.geometria()[3] == 234, limite=30, msg="the second change in force")
        p.escolher((3, "Right"), (1, "Return"))  # Speed > Slower
        time.sleep(1.5)
        self.assertEqual(self.janelas_zelvik() - base, set(), "a second box")
        p.escolher((11, "Return"))  # Exit
        self.assertEqual(p.terminar(20), 0)

    def test_a_directory_in_place_of_config_ini_is_said_once(self):
        p = self.programa()
        os.mkdir(p.caminho_config)
        self.um_aviso(p, "The settings could not be saved to config.ini in the folder\\n")
        self.assertEqual(sorted(os.listdir(p.pasta)), ["config.ini", "zelvik.exe"])
        self.assertEqual(os.listdir(p.caminho_config), [])

    def test_a_read_only_program_folder_is_said_once(self):
        # In French, as its config.ini says.
        config = config_com(idioma="fr", bandeja="nao")
        p = self.programa(config=config)
        # Root writes through any mode: a read-only mount of the folder stops root too.
        montado = False
        if os.geteuid() == 0:
            r = subprocess.run(["mount", "--bind", p.pasta, p.pasta], stderr=subprocess.PIPE,
                               timeout=30)
            montado = r.returncode == 0
            if montado:
                r = subprocess.run(["mount", "-o", "remount,ro,bind", p.pasta],
                                   stderr=subprocess.PIPE, timeout=30)
            if r.returncode != 0:
                if montado:
                    subprocess.run(["umount", p.pasta], timeout=30)
                self.skipTest("cannot make a read-only mount here: " + r.stderr.decode())
        else:
            os.chmod(p.pasta, 0o555)
        try:
            self.um_aviso(p, "Les reglages n'ont pas pu etre enregistres dans config.ini, dans "
                             "le dossier\\n")
            self.assertEqual(sorted(os.listdir(p.pasta)), ["config.ini", "zelvik.exe"])
            self.assertEqual(p.config(), config)
        finally:
            p.matar()
            if montado:
                subprocess.run(["umount", "-l", p.pasta], timeout=30)
            else:
                os.chmod(p.pasta, 0o755)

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
