"""The Linux archive to hand out: its contents, the libraries and symbol versions its program
needs (none beyond what Debian 12 ships, so it runs there and on later releases), and the program
unpacked in a fresh folder starting with its settings beside it.

ZELVIK_PACOTE_LINUX names the archive (the test command points it at the Release one); else the
archive of the build under test. Only unpacking and starting it needs a display, so the same test
runs inside another system's tree too."""

import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from zelvik_e2e import CasoE2E, Tela, arquivo_ini, sem_ferramenta

RAIZ = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BUILD = os.environ.get("ZELVIK_BUILD", "")

# Libraries the program may link: each under this name in Debian 12 and 13 alike.
BIBLIOTECAS = {
    "libQt6Widgets.so.6", "libQt6Gui.so.6", "libQt6DBus.so.6", "libQt6Core.so.6", "libxcb.so.1",
    "libxcb-shape.so.0", "libxcb-randr.so.0", "libpng16.so.16", "libz.so.1", "libglib-2.0.so.0",
    "libstdc++.so.6", "libm.so.6", "libgcc_s.so.1", "libc.so.6", "ld-linux-x86-64.so.2",
}
# The newest symbol version Debian 12 has of each (glibc 2.36, GCC 12, Qt 6.4).
TETO = {"GLIBC": (2, 36), "GLIBCXX": (3, 4, 30), "CXXABI": (1, 3, 13), "GCC": (12, 0, 0),
        "Qt": (6, 4)}


def versao_do_projeto():
    with open(os.path.join(RAIZ, "CMakeLists.txt")) as f:
        return re.search(r"project\(zelvik VERSION ([0-9.]+)", f.read()).group(1)


def arquivo():
    if os.environ.get("ZELVIK_PACOTE_LINUX"):
        return os.environ["ZELVIK_PACOTE_LINUX"]
    return os.path.join(BUILD, "pacote", "zelvik-%s-linux-x86_64.tar.gz" % versao_do_projeto())


def versao_gcc(exe):
    """(major, minor) of the GCC named in the executable's .comment section, or None."""
    r = subprocess.run(["readelf", "-p", ".comment", exe], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, timeout=60)
    m = re.search(rb"GCC: \([^)]*\) ([0-9]+)\.([0-9]+)", r.stdout)
    return (int(m.group(1)), int(m.group(2))) if m else None


def exigir_arquivo(caso):
    """Skips without the build's archive; an archive named by ZELVIK_PACOTE_LINUX must be there."""
    if os.path.exists(arquivo()):
        return
    if os.environ.get("ZELVIK_PACOTE_LINUX"):
        caso.fail("no archive at " + arquivo())
    caso.skipTest("no archive at " + arquivo())


def sanitizado(caminho):
    out = subprocess.run(["objdump", "-p", caminho], stdout=subprocess.PIPE, check=True,
                         timeout=60).stdout.decode()
    return "libasan" in out or "libtsan" in out


class Conteudo(unittest.TestCase):
    def setUp(self):
        exigir_arquivo(self)
        self.nome = "zelvik-%s" % versao_do_projeto()

    def test_holds_the_program_folder_only(self):
        with tarfile.open(arquivo(), "r:gz") as t:
            membros = {m.name: m for m in t.getmembers()}
            self.assertEqual(set(membros), {self.nome, self.nome + "/zelvik", self.nome + "/image",
                                            self.nome + "/README.txt"})
            self.assertTrue(membros[self.nome + "/image"].isdir())
            self.assertTrue(membros[self.nome + "/zelvik"].isfile())
            self.assertEqual(membros[self.nome + "/zelvik"].mode & 0o777, 0o755)
            leia = t.extractfile(membros[self.nome + "/README.txt"]).read().decode()
        self.assertTrue(leia.startswith("Zelvik %s for Linux" % versao_do_projeto()), leia)
        for trecho in ("config.ini", "image folder", "~/.config/autostart", "./zelvik"):
            self.assertIn(trecho, leia)
        self.assertNotIn("\r", leia)

    def test_needs_nothing_newer_than_debian_12(self):
        if not shutil.which("objdump") or not shutil.which("readelf"):
            raise sem_ferramenta("objdump or readelf not installed")
        pasta = tempfile.mkdtemp(prefix="zelvik-pacote-")
        self.addCleanup(shutil.rmtree, pasta, True)
        subprocess.run(["tar", "-xzf", arquivo(), "-C", pasta], check=True, timeout=120)
        exe = os.path.join(pasta, self.nome, "zelvik")
        if sanitizado(exe):
            self.skipTest("a sanitizer build: checked on the Release archive")
        gcc = versao_gcc(exe)
        if gcc and gcc[0] > TETO["GCC"][0]:
            # Linked by a newer toolchain (the test command run on Debian 13), the archive needs
            # the libraries of the system it was built on; the one handed out is built on
            # Debian 12, and this check runs on it in the Debian 13 stage too.
            self.skipTest("linked by GCC %d.%d: it needs the system it was built on" % gcc)
        cab = subprocess.run(["objdump", "-p", exe], stdout=subprocess.PIPE, check=True,
                             timeout=60).stdout.decode()
        precisa = set(re.findall(r"NEEDED\s+(\S+)", cab))
        self.assertLessEqual(precisa, BIBLIOTECAS)
        simbolos = subprocess.run(["objdump", "-T", exe], stdout=subprocess.PIPE, check=True,
                                  timeout=60).stdout.decode()
        self.assertNotIn("PRIVATE_API", simbolos)
        vistos = set(re.findall(r"\b(GLIBC|GLIBCXX|CXXABI|GCC|Qt)_([0-9][0-9.]*)\b", simbolos))
        self.assertTrue(any(n == "GLIBC" for n, _ in vistos))
        for nome, versao in vistos:
            numeros = tuple(int(v) for v in versao.strip(".").split(".") if v)
            self.assertLessEqual(numeros, TETO[nome], "%s_%s" % (nome, versao))


class Inicio(CasoE2E):
    def setUp(self):
        # The archive's own program, no build needed.
        exigir_arquivo(self)
        self.tela = Tela(1280, 800)
        self.programas = []

    def test_unpacked_in_a_fresh_folder_it_starts_with_its_settings_beside_it(self):
        destino = tempfile.mkdtemp(prefix="zelvik-pacote-")
        self.addCleanup(shutil.rmtree, destino, True)
        destino = os.path.join(destino, "novo lugar ção")
        os.makedirs(destino)
        subprocess.run(["tar", "-xzf", arquivo(), "-C", destino], check=True, timeout=120)
        pasta = os.path.join(destino, "zelvik-%s" % versao_do_projeto())
        p = self.programa(pasta=pasta, copiar=False)
        p.iniciar()
        self.esperar(lambda: os.path.exists(p.caminho_config) and p.config() == arquivo_ini(),
                     limite=20, msg="config.ini beside the program")
        self.assertEqual(sorted(os.listdir(pasta)), ["README.txt", "config.ini", "image", "zelvik"])
        p.escolher((11, "Return"))  # Exit
        self.assertEqual(p.terminar(30), 0)


if __name__ == "__main__":
    unittest.main()
