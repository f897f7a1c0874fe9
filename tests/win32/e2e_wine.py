"""zelvik.exe under Wine on a display of its own: start-up save, the colour-keyed window on the
floor of the work area, walking, the pop-up menu and Exit."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from zelvik_e2e import CasoE2E, arquivo_ini, config_com, contar_chave, pixel  # noqa: E402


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


if __name__ == "__main__":
    unittest.main()
