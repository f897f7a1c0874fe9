"""The work area where the window manager publishes none (i3): the docks' struts decide the
floor the mascot walks on."""

import unittest

from zelvik_e2e import CasoE2E, JanelaGtk, config_com, esperar


class Struts(CasoE2E):
    def test_the_floor_leaves_out_the_docks_struts(self):
        # No _NET_WORKAREA at all, no _GTK_WORKAREAS: only the docks' reservations.
        self.tela.x(["xprop", "-root", "-remove", "_NET_WORKAREA"])
        L, A = self.LARGURA, self.ALTURA
        casos = [
            # (property, values), the floor expected
            (None, None, A),
            ("_NET_WM_STRUT_PARTIAL", [0, 0, 0, 60, 0, 0, 0, 0, 0, 0, 0, L - 1], A - 60),
            ("_NET_WM_STRUT", [0, 0, 0, 45], A - 45),
            # A bottom dock on the right half only still reaches into the one monitor.
            ("_NET_WM_STRUT_PARTIAL", [0, 0, 0, 30, 0, 0, 0, 0, 0, 0, L // 2, L - 1], A - 30),
            # A top dock leaves the floor alone.
            ("_NET_WM_STRUT_PARTIAL", [0, 0, 25, 0, 0, 0, 0, 0, 0, L - 1, 0, 0], A),
        ]
        for caso in casos:
            prop, valores, chao = caso
            with self.subTest(prop=prop, valores=valores):
                doca = None
                if prop:
                    doca = JanelaGtk(self.tela, "x11", "Doca", (90, 90, 90), "200x20")
                    wid = esperar(lambda: self.tela.x(["xdotool", "search", "--onlyvisible",
                                                       "--name", "^Doca$"]).split(), 30)
                    self.tela.x(["xprop", "-id", wid[0], "-f", prop, "32c", "-set", prop,
                                 ", ".join(str(v) for v in valores)])
                try:
                    p = self.programa(config=config_com(movimento="horizontal", bandeja="nao"))
                    p.iniciar()
                    # Walking along the floor: the window's bottom sits on it.
                    fundo = esperar(lambda: (lambda g: g[1] + g[3])(p.geometria()), 20)
                    esperar(lambda: p.geometria()[1] + p.geometria()[3] == chao, 20)
                    x, y, w, h = p.geometria()
                    self.assertEqual(y + h, chao, "floor at %d, not %d (first %d)"
                                     % (y + h, chao, fundo))
                    p.limpar()
                finally:
                    if doca:
                        doca.fechar()


if __name__ == "__main__":
    unittest.main()
