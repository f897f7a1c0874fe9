"""The user's Qt scale factors: menus grow with them, the mascot keeps its size in device
pixels."""

import unittest

from zelvik_e2e import CasoE2E, config_com


class Escala(CasoE2E):
    def medir(self, ambiente):
        p = self.programa(config=config_com(movimento="parado", bandeja="nao"),
                          ambiente=ambiente)
        p.iniciar()
        geo = p.geometria()
        menu = p.abrir_menu()
        p.fechar_menus()
        p.limpar()
        return geo[2:], menu[2:]

    def test_scale_factors_apply_to_the_menu_not_to_the_mascot(self):
        mascote, menu = self.medir({"QT_SCALE_FACTOR": "1"})
        casos = [({"QT_SCALE_FACTOR": "2"}, 2.0),
                 ({"QT_SCREEN_SCALE_FACTORS": "2"}, 2.0),
                 ({"QT_SCREEN_SCALE_FACTORS": "2;3"}, 2.0),
                 ({"QT_SCALE_FACTOR": "abc"}, 1.0)]
        for ambiente, fator in casos:
            with self.subTest(**ambiente):
                m, mn = self.medir(ambiente)
                self.assertEqual(m, mascote, "the mascot's size changed")
                razao = mn[1] / menu[1]
                self.assertTrue(fator * 0.75 <= razao <= fator * 1.25,
                                "menu %r against %r: x%.2f, not about x%.1f"
                                % (mn, menu, razao, fator))


if __name__ == "__main__":
    unittest.main()
