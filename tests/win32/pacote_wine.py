"""The Windows archive to hand out: its contents and text, and its zelvik.exe unpacked in a folder
whose name has blanks and letters beyond ASCII, started under Wine with its settings beside it."""

import os
import re
import shutil
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from zelvik_e2e import CasoE2E, Tela, arquivo_ini  # noqa: E402

RAIZ = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PACOTE = os.environ.get("ZELVIK_PACOTE_WIN", "")


def versao_do_projeto():
    with open(os.path.join(RAIZ, "CMakeLists.txt")) as f:
        return re.search(r"project\(zelvik VERSION ([0-9.]+)", f.read()).group(1)


class Pacote(CasoE2E):
    def setUp(self):
        if not PACOTE or not os.path.exists(PACOTE):
            self.skipTest("no archive: ZELVIK_PACOTE_WIN")
        if not os.environ.get("ZELVIK_WINE"):
            self.skipTest("ZELVIK_WINE not set")
        self.nome = "zelvik-%s" % versao_do_projeto()
        self.assertEqual(os.path.basename(PACOTE),
                         "zelvik-%s-windows-x86_64.zip" % versao_do_projeto())
        self.tela = Tela(1920, 1080)
        self.programas = []

    def test_holds_the_program_and_a_text_on_settings_pictures_and_login(self):
        with zipfile.ZipFile(PACOTE) as z:
            self.assertEqual(sorted(z.namelist()), sorted(
                [self.nome + "/", self.nome + "/zelvik.exe", self.nome + "/image/",
                 self.nome + "/README.txt"]))
            leia = z.read(self.nome + "/README.txt").decode()
        self.assertTrue(leia.startswith("Zelvik %s for Windows" % versao_do_projeto()), leia)
        self.assertNotIn("\n", leia.replace("\r\n", ""), "Windows line ends")
        for trecho in ("config.ini", "image folder", "shell:startup", "Startup folder",
                       "zelvik.exe"):
            self.assertIn(trecho, leia)

    def test_starts_from_a_folder_with_blanks_and_accents(self):
        destino = tempfile.mkdtemp(prefix="zelvik-zip-")
        self.addCleanup(shutil.rmtree, destino, True)
        destino = os.path.join(destino, "Meus Programas ção ü")
        with zipfile.ZipFile(PACOTE) as z:
            z.extractall(destino)
        pasta = os.path.join(destino, self.nome)
        p = self.programa(pasta=pasta, copiar=False)
        p.iniciar()
        self.esperar(lambda: os.path.exists(p.caminho_config) and p.config() == arquivo_ini(),
                     limite=20, msg="config.ini beside zelvik.exe")
        self.assertEqual(sorted(os.listdir(pasta)),
                         ["README.txt", "config.ini", "image", "zelvik.exe"])
        p.escolher((11, "Return"))  # Exit
        self.assertEqual(p.terminar(30), 0)


if __name__ == "__main__":
    unittest.main()
