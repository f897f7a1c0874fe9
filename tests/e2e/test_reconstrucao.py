"""Rebuilding the sprites off the window's thread, in the real program: Exit chosen behind a burst
of size changes and reloads of large pictures ends the program at once, with every change written.
"""

import os
import struct
import time
import unittest
import zlib

from zelvik_e2e import Barramento, CasoE2E, config_com, hospedeiro


def png_grande(w, h, semente):
    """An opaque RGB gradient of w x h: small on disk, every pixel still to decode and scale."""
    base = bytes((k * 7 + semente) & 255 for k in range(3 * w + 3 * 256))
    bruto = bytearray()
    for y in range(h):
        bruto.append(0)
        d = 3 * (y % 256)
        bruto.extend(base[d:d + 3 * w])

    def bloco(tipo, dados):
        c = struct.pack(">I", len(dados)) + tipo + dados
        return c + struct.pack(">I", zlib.crc32(tipo + dados) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            bloco(b"IDAT", zlib.compress(bytes(bruto), 6)) + bloco(b"IEND", b""))


class Reconstrucao(CasoE2E):
    def setUp(self):
        super().setUp()
        self.bus = Barramento()

    def tearDown(self):
        super().tearDown()
        self.bus.fechar()

    def test_exit_behind_queued_size_changes_and_reloads_is_prompt(self):
        imagens = {"q%02d.png" % k: png_grande(2400, 2400, k) for k in range(6)}
        p = self.programa(config=config_com(movimento="parado", intervalo_min="0",
                                            remover_fundo="nao"),
                          imagens=imagens,
                          ambiente={"DBUS_SESSION_BUS_ADDRESS": self.bus.endereco})
        # Six pictures of 5.8 MP load before the window shows: slow in a sanitizer build on a
        # busy machine.
        p.iniciar(esperar=False)
        p.esperar_janela(limite=180)
        rc, linhas = hospedeiro(self.bus, "wait")
        self.assertEqual(rc, 0, linhas)
        # One reload of this folder takes the program a while: sequentially the burst below
        # would keep it busy for many times that.
        t0 = time.monotonic()
        rc, linhas = hospedeiro(self.bus, "click", "Images/Reload folder")
        self.assertEqual(rc, 0, linhas)
        comandos = []
        for _ in range(10):
            comandos += ["click", "Size/Smaller"]
        for _ in range(15):
            comandos += ["click", "Images/Reload folder"]
        comandos += ["click", "Exit"]
        rc, linhas = hospedeiro(self.bus, *comandos)
        self.assertEqual(rc, 0, linhas)
        pedido = time.monotonic()
        self.assertEqual(p.terminar(limite=15), 0)
        fim = time.monotonic()
        print("exit %.0f ms after the last click (%.0f ms after the first reload)"
              % (1000 * (fim - pedido), 1000 * (fim - t0)))
        # Each change was written when it was made: 18.5 less ten steps of 2.
        self.assertEqual(p.valor("tamanho_pct"), "4.0")


if __name__ == "__main__":
    unittest.main()
