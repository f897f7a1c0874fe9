"""Renders the launcher's icons from the application artwork:
gerar_icones.py ICONE_APP.png PASTA_HICOLOR NOME

Writes PASTA_HICOLOR/<n>x<n>/apps/NOME.png at the usual sizes of the hicolor theme, with the same
resampling as the Windows icon (src/platform/win32/recursos/gerar_ico.py): standard library only."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "platform",
                                "win32", "recursos"))
from gerar_ico import ler_png, png, redimensionar  # noqa: E402

TAMANHOS = (16, 24, 32, 48, 64, 128, 256)


def main():
    origem, pasta, nome = sys.argv[1:4]
    with open(origem, "rb") as f:
        w, h, linhas = ler_png(f.read())
    for lado in TAMANHOS:
        px = linhas if (w, h) == (lado, lado) else redimensionar(w, h, linhas, lado)
        destino = os.path.join(pasta, "%dx%d" % (lado, lado), "apps", nome + ".png")
        os.makedirs(os.path.dirname(destino), exist_ok=True)
        with open(destino + ".tmp", "wb") as f:
            f.write(png(lado, px))
        os.replace(destino + ".tmp", destino)


if __name__ == "__main__":
    main()
