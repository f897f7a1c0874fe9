"""Behind all windows on X: never under a screen-sized unmanaged window that would take every
click (mutter keeps one at the bottom of the X stack, its "guard window")."""

import time
import unittest

from zelvik_e2e import CasoE2E, JanelaGtk, config_com, esperar, pixel

CINZA = (60, 60, 60)


class Tampa(CasoE2E):
    def test_behind_stays_above_a_screen_sized_unmanaged_window(self):
        tampa = JanelaGtk(self.tela, "x11", "Tampa", CINZA,
                          "%dx%d" % (self.LARGURA, self.ALTURA), "popup")
        try:
            self.esperar(lambda: pixel(self.tela.captura(), 5, 5) == CINZA, msg="the cover")
            p = self.programa(config=config_com(movimento="parado", camada="atras",
                                                bandeja="nao"))
            p.iniciar()
            x, y, w, h = p.geometria()

            def figura():
                cap = self.tela.captura()
                pts = [(i, j) for j in range(0, h, 2) for i in range(0, w, 2)
                       if pixel(cap, x + i, y + j) != CINZA]
                return pts if len(pts) > (w // 2) * (h // 2) // 5 else None
            pts = esperar(figura, 10, 0.2)
            self.assertTrue(pts, "the mascot went under the cover")
            # And its clicks are its own: a right press opens its menu.
            i, j = min(pts, key=lambda k: abs(k[0] - w // 2) + abs(k[1] - h // 2))
            base = p.janelas()
            p.clique_direito(x + i, y + j)
            self.esperar(lambda: p.janelas() - base, limite=8, msg="the menu")
            p.teclas("Escape")
            # Still above it after runs of the keep-behind timer.
            self.esperar(lambda: not (p.janelas() - base), msg="the menu closed")
            fim = time.time() + 2.5
            while time.time() < fim:
                self.assertTrue(figura(), "the mascot went under the cover later")
                time.sleep(0.3)
        finally:
            tampa.fechar()


if __name__ == "__main__":
    unittest.main()
