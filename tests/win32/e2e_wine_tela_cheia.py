"""zelvik.exe under Wine with a borderless full-screen window in front (janela_cheia.exe): the
mascot stands still within a check period, and walks on from where it was when that window
closes; the same window one pixel short of the screen changes nothing. (Wine keeps no topmost
band over a new foreground window, so its stacking is read in test_win32_tela_cheia, in-process.)"""

import os
import sys
import subprocess
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from zelvik_e2e import CasoE2E, config_com  # noqa: E402

JANELA_CHEIA = os.environ.get("ZELVIK_JANELA_CHEIA", "")
PERIODO = 1.2


def parado(p, segundos=1.0):
    """Whether the mascot stays where it is for `segundos` (it walks 30 px a second)."""
    x = p.geometria()[0]
    time.sleep(segundos)
    return p.geometria()[0] == x


class WineTelaCheia(CasoE2E):
    def setUp(self):
        if not JANELA_CHEIA or not os.path.exists(JANELA_CHEIA):
            self.skipTest("janela_cheia.exe not built")
        super().setUp()

    def cheia(self, segundos, *extra):
        wine = os.environ.get("ZELVIK_WINE", "")
        comando = ([wine] if wine else []) + [JANELA_CHEIA, str(segundos)] + list(extra)
        proc = subprocess.Popen(comando, env=self.tela.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (proc.kill(), proc.wait()))
        return proc

    def test_captionless_full_screen_window_stops_it_until_it_closes(self):
        p = self.programa(config=config_com(velocidade="1.0", bandeja="nao"))
        p.iniciar()
        self.assertFalse(parado(p), "walking")
        j = self.cheia(12)
        self.esperar(lambda: parado(p), limite=PERIODO + 15, passo=0, msg="the mascot still")
        antes = p.geometria()
        time.sleep(2.0)
        self.assertEqual(p.geometria(), antes, "standing still meanwhile")
        # The first move, once the window has closed (its process may take longer to end),
        # starts from where the mascot stood.
        fim, primeiro = time.time() + 12 + PERIODO + 15, None
        while time.time() < fim and primeiro is None:
            g = p.geometria()
            primeiro = g if g != antes else None
            time.sleep(0.02)
        self.assertIsNotNone(primeiro, "walking again")
        self.assertEqual(primeiro[1], antes[1])
        self.assertLessEqual(abs(primeiro[0] - antes[0]), 20, "on from where it was")

    def test_one_pixel_short_of_the_screen_changes_nothing(self):
        p = self.programa(config=config_com(velocidade="1.0", bandeja="nao"))
        p.iniciar()
        j = self.cheia(10, "menos-um")
        time.sleep(PERIODO * 3)
        self.assertIsNone(j.poll(), "the window is still there")
        self.assertFalse(parado(p), "still walking")

if __name__ == "__main__":
    unittest.main()
