/*
 * Holds the interface texts in five languages as constant data and answers two questions: what a
 * text says in a given language, and which language the system uses. Lookups all go through texto,
 * which tries the requested language, then "pt", then gives back the key itself, so a caller gets
 * something to show even for an unknown code or key. texto_sobre and texto_com build on it and
 * fill the "%s" marks with plain string work. The language code comes either from the platform's
 * numeric id or from the locale variables. Nothing here changes at run time, so no call has to
 * come before another.
 */
#include "app/idiomas.h"

#include <algorithm>
#include <cstdlib>

#include "app/constantes.h"
#include "platform/platform.h"

namespace zelvik {

namespace {

// Compile-time concatenation, so that the table is constant data with no start-up code.
template <const std::string_view&... Partes> struct Juntar {
    // The parts are passed by reference as template arguments, so each must be a constant with
    // static storage; a string literal cannot be given directly. The lambda runs during
    // compilation, and a part whose value is not constant stops the build.
    static constexpr auto bytes = [] {
        // The fold adds up the lengths of the parts, and the final 0 keeps it valid for an empty
        // list. No byte is set aside for a terminator.
        std::array<char, (Partes.size() + ... + 0)> a{};
        // Each copy returns the position just past what it wrote, and the next part starts there.
        // The comma fold runs from left to right, so the parts land in the order they were listed.
        auto it = a.begin();
        ((it = std::copy(Partes.begin(), Partes.end(), it)), ...);
        return a;
    }();
    // The view stays valid for the whole run because `bytes` is a static member. Its length comes
    // from the array, and no NUL follows the text, so `valor.data()` must not be handed to code
    // that expects a C string.
    static constexpr std::string_view valor{bytes.data(), bytes.size()};
};

// The About texts: ten lines; the last one, the project's address, is appended below.
constexpr std::string_view SOBRE_PT_TEXTO =
    "%s %s\n"
    "\n"
    "Mascote de area de trabalho do Projeto Zelvik.\n"
    "Coloque imagens PNG com fundo transparente na pasta \"%s\"\n"
    "para usar seus proprios mascotes.\n"
    "\n"
    "\n"
    "\n"
    "\n";
// The three marks are filled by position: program name, version, image folder. A translation has
// to keep them in that order, because texto_sobre cannot tell one "%s" from another. The last "\n"
// matters too, since it puts the appended address on a line of its own.
constexpr std::string_view SOBRE_EN_TEXTO = "%s %s\n"
                                            "\n"
                                            "Desktop mascot from the Zelvik Project.\n"
                                            "Drop transparent PNG images into the \"%s\" folder\n"
                                            "to use your own mascots.\n"
                                            "\n"
                                            "\n"
                                            "\n"
                                            "\n";
// Accents are left out here as in the other tables, so these texts are pure ASCII and need no
// encoding care.
constexpr std::string_view SOBRE_ES_TEXTO =
    "%s %s\n"
    "\n"
    "Mascota de escritorio del Proyecto Zelvik.\n"
    "Coloque imagenes PNG con fondo transparente en la carpeta \"%s\"\n"
    "para usar sus propias mascotas.\n"
    "\n"
    "\n"
    "\n"
    "\n";
// The quotes around "%s" belong to the text and stay after the folder name is filled in.
constexpr std::string_view SOBRE_FR_TEXTO =
    "%s %s\n"
    "\n"
    "Mascotte de bureau du Projet Zelvik.\n"
    "Placez des images PNG a fond transparent dans le dossier \"%s\"\n"
    "pour utiliser vos propres mascottes.\n"
    "\n"
    "\n"
    "\n"
    "\n";
// Whatever its wording, a translation keeps the same nine line breaks as the others, so the
// address is the tenth line in each language.
constexpr std::string_view SOBRE_IT_TEXTO =
    "%s %s\n"
    "\n"
    "Mascotte da scrivania del Progetto Zelvik.\n"
    "Inserisci immagini PNG con sfondo trasparente nella cartella \"%s\"\n"
    "per usare le tue mascotte.\n"
    "\n"
    "\n"
    "\n"
    "\n";

// The two warnings: config.ini cannot be written ("%s": the program folder), and the picture
// decoder is missing.
constexpr std::string_view SEM_GRAVAR_PT =
    "Nao foi possivel gravar as configuracoes em config.ini, na pasta\n%s\n\nA pasta ou o arquivo "
    "nao aceita gravacao, o disco esta cheio, ou no lugar de config.ini ha outra coisa que nao um "
    "arquivo. As mudancas agora valem so ate o programa ser fechado.\n\nPara guarda-las, mova o "
    "programa para uma pasta em que voce possa gravar, ou libere a gravacao nesta pasta.";
// This text has no "%s", so it reads the same through texto or texto_com.
constexpr std::string_view SEM_IMAGENS_PT =
    "O componente de imagens do Windows (WIC, windowscodecs.dll) nao foi encontrado, e sem ele o "
    "programa nao le imagens: ele sera fechado.\n\nPara restaura-lo, execute sfc /scannow como "
    "administrador (no Wine: winetricks windowscodecs).";
// Exactly one "%s" is expected in this warning, because texto_com fills just the first; a second
// one would be shown as it stands.
constexpr std::string_view SEM_GRAVAR_EN =
    "The settings could not be saved to config.ini in the folder\n%s\n\nThe folder or the file may "
    "not be written, the disk is full, or something other than a file stands in the place of "
    "config.ini. Changes now last only until the program ends.\n\nTo keep them, move the program "
    "to a folder you can write to, or make this folder writable.";
// Adjacent literals join with nothing between them: the space at the end of a source line is part
// of the sentence, and only "\n" breaks a line on screen.
constexpr std::string_view SEM_IMAGENS_EN =
    "The Windows Imaging Component (WIC, windowscodecs.dll) was not found, and without it the "
    "program cannot read pictures: it will close.\n\nTo restore it, run sfc /scannow as "
    "administrator (under Wine: winetricks windowscodecs).";
constexpr std::string_view SEM_GRAVAR_ES =
    "No se pudo guardar la configuracion en config.ini, en la carpeta\n%s\n\nLa carpeta o el "
    "archivo no admite escritura, el disco esta lleno, o en el lugar de config.ini hay algo que no "
    "es un archivo. Los cambios ahora duran solo hasta que el programa se cierre.\n\nPara "
    "conservarlos, mueva el programa a una carpeta en la que pueda escribir, o permita la "
    "escritura en esta carpeta.";
// The doubled "el" is correct: it is the end of "without it" followed by the article of "the
// program", written without the accent that would tell them apart.
constexpr std::string_view SEM_IMAGENS_ES =
    "No se encontro el componente de imagenes de Windows (WIC, windowscodecs.dll), y sin el el "
    "programa no puede leer imagenes: se cerrara.\n\nPara restaurarlo, ejecute sfc /scannow como "
    "administrador (en Wine: winetricks windowscodecs).";
constexpr std::string_view SEM_GRAVAR_FR =
    "Les reglages n'ont pas pu etre enregistres dans config.ini, dans le dossier\n%s\n\nLe dossier "
    "ou le fichier n'accepte pas l'ecriture, le disque est plein, ou autre chose qu'un fichier se "
    "trouve a la place de config.ini. Les changements ne durent plus que jusqu'a la fermeture du "
    "programme.\n\nPour les garder, deplacez le programme dans un dossier ou vous pouvez ecrire, "
    "ou autorisez l'ecriture dans ce dossier.";
// The space before the colon is French typography and is meant to stay.
constexpr std::string_view SEM_IMAGENS_FR =
    "Le composant d'images de Windows (WIC, windowscodecs.dll) est introuvable, et sans lui le "
    "programme ne peut pas lire d'images : il va se fermer.\n\nPour le restaurer, lancez sfc "
    "/scannow en administrateur (sous Wine : winetricks windowscodecs).";
// Without accents, "e" stands here for both "is" and "and"; keep that in mind when editing the
// sentence.
constexpr std::string_view SEM_GRAVAR_IT =
    "Non e stato possibile salvare le impostazioni in config.ini, nella cartella\n%s\n\nLa "
    "cartella o il file non accetta la scrittura, il disco e pieno, oppure al posto di config.ini "
    "c'e qualcosa che non e un file. Le modifiche ora durano solo fino alla chiusura del "
    "programma.\n\nPer conservarle, sposta il programma in una cartella in cui puoi scrivere, "
    "oppure consenti la scrittura in questa cartella.";
constexpr std::string_view SEM_IMAGENS_IT =
    "Il componente immagini di Windows (WIC, windowscodecs.dll) non e stato trovato, e senza di "
    "esso il programma non puo leggere immagini: verra chiuso.\n\nPer ripristinarlo, esegui sfc "
    "/scannow come amministratore (in Wine: winetricks windowscodecs).";

} // namespace

// The "pt" block is the fallback for the other four, so it has to hold every key the program asks
// for. A key missing from another block shows the Portuguese text; one missing from "pt" as well
// shows its own name. Pairs are found by key, not by position. "aleatorio" (movement) and
// "ordem_aleatoria" (image order) stay separate because their wording can differ, as in
// "Aleatorio" and "Aleatoria". A new language also needs its code in CODIGOS_IDIOMA and, to be
// detected from a numeric id, a case in idioma_de_langid.
constinit const std::array<Idioma, 5> IDIOMAS{{
    Idioma{"pt",
           {{
               {"nome", "Portugues"},
               {"movimento", "Movimento"},
               {"horizontal", "Horizontal"},
               {"vertical", "Vertical"},
               {"aleatorio", "Aleatorio"},
               {"parado", "Parado"},
               {"tamanho", "Tamanho"},
               {"maior", "Maior"},
               {"menor", "Menor"},
               {"tam_padrao", "Tamanho padrao"},
               {"velocidade", "Velocidade"},
               {"mais_rapido", "Mais rapido"},
               {"mais_devagar", "Mais devagar"},
               {"vel_padrao", "Velocidade padrao"},
               {"imagens", "Imagens"},
               {"intervalo", "Intervalo de troca"},
               {"desligado", "Nao trocar"},
               {"min", "min"},
               {"animacao", "Animacao (quadros)"},
               {"ordem", "Ordem"},
               {"sequencial", "Sequencial"},
               {"ordem_aleatoria", "Aleatoria"},
               {"proxima", "Proxima imagem"},
               {"anterior", "Imagem anterior"},
               {"escolher", "Escolher imagem"},
               {"recarregar", "Recarregar pasta"},
               {"espelhamento", "Espelhar ao virar"},
               {"monitor", "Monitor"},
               {"todos_monitores", "Todos os monitores"},
               {"prender", "Prender neste monitor"},
               {"camada", "Exibicao"},
               {"na_frente", "Sobre todas as janelas"},
               {"atras", "Atras de todas as janelas"},
               {"idioma", "Idioma"},
               {"pausar", "Pausar / Continuar"},
               {"sobre", "Sobre"},
               {"sair", "Sair"},
               {"sobre_txt", Juntar<SOBRE_PT_TEXTO, ENDERECO_PROJETO>::valor},
               {"sem_gravar", SEM_GRAVAR_PT},
               {"sem_imagens", SEM_IMAGENS_PT},
           }}},
    Idioma{"en",
           {{
               {"nome", "English"},
               {"movimento", "Movement"},
               {"horizontal", "Horizontal"},
               {"vertical", "Vertical"},
               {"aleatorio", "Random"},
               {"parado", "Still"},
               {"tamanho", "Size"},
               {"maior", "Larger"},
               {"menor", "Smaller"},
               {"tam_padrao", "Default size"},
               {"velocidade", "Speed"},
               {"mais_rapido", "Faster"},
               {"mais_devagar", "Slower"},
               {"vel_padrao", "Default speed"},
               {"imagens", "Images"},
               {"intervalo", "Switch interval"},
               {"desligado", "Do not switch"},
               {"min", "min"},
               {"animacao", "Animation (frames)"},
               {"ordem", "Order"},
               {"sequencial", "Sequential"},
               {"ordem_aleatoria", "Random"},
               {"proxima", "Next image"},
               {"anterior", "Previous image"},
               {"escolher", "Choose image"},
               {"recarregar", "Reload folder"},
               {"espelhamento", "Flip when turning"},
               {"monitor", "Monitor"},
               {"todos_monitores", "All monitors"},
               {"prender", "Lock to this monitor"},
               {"camada", "Display"},
               {"na_frente", "Above all windows"},
               {"atras", "Behind all windows"},
               {"idioma", "Language"},
               {"pausar", "Pause / Resume"},
               {"sobre", "About"},
               {"sair", "Exit"},
               {"sobre_txt", Juntar<SOBRE_EN_TEXTO, ENDERECO_PROJETO>::valor},
               {"sem_gravar", SEM_GRAVAR_EN},
               {"sem_imagens", SEM_IMAGENS_EN},
           }}},
    Idioma{"es",
           {{
               {"nome", "Espanol"},
               {"movimento", "Movimiento"},
               {"horizontal", "Horizontal"},
               {"vertical", "Vertical"},
               {"aleatorio", "Aleatorio"},
               {"parado", "Quieto"},
               {"tamanho", "Tamano"},
               {"maior", "Mas grande"},
               {"menor", "Mas pequeno"},
               {"tam_padrao", "Tamano predeterminado"},
               {"velocidade", "Velocidad"},
               {"mais_rapido", "Mas rapido"},
               {"mais_devagar", "Mas lento"},
               {"vel_padrao", "Velocidad predeterminada"},
               {"imagens", "Imagenes"},
               {"intervalo", "Intervalo de cambio"},
               {"desligado", "No cambiar"},
               {"min", "min"},
               {"animacao", "Animacion (cuadros)"},
               {"ordem", "Orden"},
               {"sequencial", "Secuencial"},
               {"ordem_aleatoria", "Aleatorio"},
               {"proxima", "Imagen siguiente"},
               {"anterior", "Imagen anterior"},
               {"escolher", "Elegir imagen"},
               {"recarregar", "Recargar carpeta"},
               {"espelhamento", "Voltear al girar"},
               {"monitor", "Monitor"},
               {"todos_monitores", "Todos los monitores"},
               {"prender", "Fijar en este monitor"},
               {"camada", "Visualizacion"},
               {"na_frente", "Sobre todas las ventanas"},
               {"atras", "Detras de todas las ventanas"},
               {"idioma", "Idioma"},
               {"pausar", "Pausar / Continuar"},
               {"sobre", "Acerca de"},
               {"sair", "Salir"},
               {"sobre_txt", Juntar<SOBRE_ES_TEXTO, ENDERECO_PROJETO>::valor},
               {"sem_gravar", SEM_GRAVAR_ES},
               {"sem_imagens", SEM_IMAGENS_ES},
           }}},
    Idioma{"fr",
           {{
               {"nome", "Francais"},
               {"movimento", "Mouvement"},
               {"horizontal", "Horizontal"},
               {"vertical", "Vertical"},
               {"aleatorio", "Aleatoire"},
               {"parado", "Immobile"},
               {"tamanho", "Taille"},
               {"maior", "Plus grand"},
               {"menor", "Plus petit"},
               {"tam_padrao", "Taille par defaut"},
               {"velocidade", "Vitesse"},
               {"mais_rapido", "Plus rapide"},
               {"mais_devagar", "Plus lent"},
               {"vel_padrao", "Vitesse par defaut"},
               {"imagens", "Images"},
               {"intervalo", "Intervalle de changement"},
               {"desligado", "Ne pas changer"},
               {"min", "min"},
               {"animacao", "Animation (images)"},
               {"ordem", "Ordre"},
               {"sequencial", "Sequentiel"},
               {"ordem_aleatoria", "Aleatoire"},
               {"proxima", "Image suivante"},
               {"anterior", "Image precedente"},
               {"escolher", "Choisir une image"},
               {"recarregar", "Recharger le dossier"},
               {"espelhamento", "Retourner au demi-tour"},
               {"monitor", "Ecran"},
               {"todos_monitores", "Tous les ecrans"},
               {"prender", "Fixer sur cet ecran"},
               {"camada", "Affichage"},
               {"na_frente", "Au-dessus des fenetres"},
               {"atras", "Derriere les fenetres"},
               {"idioma", "Langue"},
               {"pausar", "Pause / Reprendre"},
               {"sobre", "A propos"},
               {"sair", "Quitter"},
               {"sobre_txt", Juntar<SOBRE_FR_TEXTO, ENDERECO_PROJETO>::valor},
               {"sem_gravar", SEM_GRAVAR_FR},
               {"sem_imagens", SEM_IMAGENS_FR},
           }}},
    Idioma{"it",
           {{
               {"nome", "Italiano"},
               {"movimento", "Movimento"},
               {"horizontal", "Orizzontale"},
               {"vertical", "Verticale"},
               {"aleatorio", "Casuale"},
               {"parado", "Fermo"},
               {"tamanho", "Dimensione"},
               {"maior", "Piu grande"},
               {"menor", "Piu piccolo"},
               {"tam_padrao", "Dimensione predefinita"},
               {"velocidade", "Velocita"},
               {"mais_rapido", "Piu veloce"},
               {"mais_devagar", "Piu lento"},
               {"vel_padrao", "Velocita predefinita"},
               {"imagens", "Immagini"},
               {"intervalo", "Intervallo di cambio"},
               {"desligado", "Non cambiare"},
               {"min", "min"},
               {"animacao", "Animazione (fotogrammi)"},
               {"ordem", "Ordine"},
               {"sequencial", "Sequenziale"},
               {"ordem_aleatoria", "Casuale"},
               {"proxima", "Immagine successiva"},
               {"anterior", "Immagine precedente"},
               {"escolher", "Scegli immagine"},
               {"recarregar", "Ricarica cartella"},
               {"espelhamento", "Specchia al giro"},
               {"monitor", "Monitor"},
               {"todos_monitores", "Tutti i monitor"},
               {"prender", "Blocca su questo monitor"},
               {"camada", "Visualizzazione"},
               {"na_frente", "Sopra tutte le finestre"},
               {"atras", "Dietro tutte le finestre"},
               {"idioma", "Lingua"},
               {"pausar", "Pausa / Riprendi"},
               {"sobre", "Informazioni"},
               {"sair", "Esci"},
               {"sobre_txt", Juntar<SOBRE_IT_TEXTO, ENDERECO_PROJETO>::valor},
               {"sem_gravar", SEM_GRAVAR_IT},
               {"sem_imagens", SEM_IMAGENS_IT},
           }}},
}};

// Exact comparison with no trimming or case folding: "pt" and "PT" are different codes here. It
// consults CODIGOS_IDIOMA, not IDIOMAS, so the two lists have to agree.
bool e_codigo_idioma(std::string_view s) {
    return std::find(CODIGOS_IDIOMA.begin(), CODIGOS_IDIOMA.end(), s) != CODIGOS_IDIOMA.end();
}

namespace {

// Two linear scans, first for the language and then for the key. The pointer leads into the
// constant table, so it never dangles. An unknown language and a missing key both give nullptr,
// which lets texto treat them with one fallback.
const std::string_view* procurar(std::string_view idi, std::string_view k) {
    for (const Idioma& l : IDIOMAS) {
        if (l.codigo != idi) continue;
        for (const TextoIdioma& t : l.textos)
            if (t.chave == k) return &t.texto;
        // Each code appears once in the table, so no later entry could hold the key.
        return nullptr;
    }
    return nullptr;
}

} // namespace

// For example, ("en", "sair") gives "Exit", while ("de", "sair") finds no such language and gives
// the Portuguese "Sair". The result is a copy that the caller may edit, as texto_com does.
std::string texto(std::string_view idi, std::string_view k) {
    if (const std::string_view* t = procurar(idi, k)) return std::string(*t);
    if (const std::string_view* t = procurar("pt", k)) return std::string(*t);
    // Showing the key makes a forgotten text visible on screen, where an empty string would leave
    // a blank label.
    return std::string(k);
}

// Copies the template piece by piece: the text up to a mark, then the next value, then on from
// behind the mark.
std::string texto_sobre(std::string_view idi) {
    // Placeholders are filled by hand: the text is never used as a printf format.
    const std::string modelo = texto(idi, "sobre_txt");
    // This order has to match the order of the marks in the SOBRE texts.
    const std::string_view valores[] = {APP, VERSAO, PASTA_IMAGENS};
    std::string r;
    // Only a guess at the growth; longer values still fit, at the cost of another allocation.
    r.reserve(modelo.size() + 32);
    // `i` is the first template byte not yet copied, and `usados` is both the count of values
    // spent and the index of the next one.
    std::size_t i = 0, usados = 0;
    while (i < modelo.size()) {
        // Once all the values are used the search stops, so `valores` is never read past its end
        // and an extra "%s" is copied literally.
        const std::size_t p =
            usados < std::size(valores) ? modelo.find("%s", i) : std::string::npos;
        // No mark left to fill: the rest of the template goes in whole.
        if (p == std::string::npos) {
            r.append(modelo, i, std::string::npos);
            break;
        }
        r.append(modelo, i, p - i);
        // The value goes into the result, which is never searched, so a "%s" inside a value would
        // stay as text.
        r += valores[usados++];
        // Steps over the two characters of "%s".
        i = p + 2;
    }
    return r;
}

// Replaces the first "%s" once and does not search again, so a folder path that itself contains
// "%s" comes out unchanged. A text without the mark is returned as it is, and `valor` is then
// ignored.
std::string texto_com(std::string_view idi, std::string_view k, std::string_view valor) {
    std::string r = texto(idi, k);
    const std::size_t p = r.find("%s");
    if (p != std::string::npos) r.replace(p, 2, valor);
    return r;
}

std::string idioma_de_langid(unsigned langid) {
    // In a Windows LANGID the low ten bits are the primary language and the bits above them the
    // regional variant. Masking makes the variants equal: 0x0416 (Brazil) and 0x0816 (Portugal)
    // both leave 0x16, hence "pt".
    switch (langid & 0x3FFu) {
    case 0x16:
        return "pt";
    case 0x09:
        return "en";
    case 0x0A:
        return "es";
    case 0x0C:
        return "fr";
    case 0x10:
        return "it";
    // Languages with no table entry get English here, not the Portuguese that texto falls back to
    // for an unknown code.
    default:
        return "en";
    }
}

// Looks at the first two characters only, so region and encoding do not matter: "pt_BR.UTF-8" is
// tested as "pt". Names such as "C" or "POSIX" carry no known code and give English.
std::string idioma_de_locale(const char* nome) {
    // Has to come before the view is built, since making a string_view from a null pointer is
    // undefined.
    if (nome == nullptr) return "en";
    const std::string_view n(nome);
    if (n.size() >= 2 && e_codigo_idioma(n.substr(0, 2))) return std::string(n.substr(0, 2));
    return "en";
}

// Asks the platform first and reads the environment only when it has no answer.
std::string idioma_do_sistema() {
    try {
        // Tests whether an id is present, not its value: any id returned settles the matter, even
        // one that idioma_de_langid maps to its default.
        if (const std::optional<unsigned> id = plataforma::idioma_interface())
            return idioma_de_langid(*id);
        // The first three follow POSIX precedence, where LC_ALL overrides LC_CTYPE and that
        // overrides LANG. LANGUAGE may be a list such as "pt_BR:en"; its first two characters are
        // those of the preferred entry.
        for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE"}) {
            const char* v = std::getenv(var);
            // A variable set to nothing counts as unset, and the search goes on. The first one
            // with content decides even when its language is unknown: LC_ALL=C with LANG=pt_BR
            // gives "en".
            if (v != nullptr && *v != '\0') return idioma_de_locale(v);
        }
        return "en";
    } catch (...) {
        // An exception ends in "pt", the language texto itself falls back to, whereas a search
        // that merely finds nothing ends in "en". Callers therefore get a code in both cases.
        return "pt";
    }
}

} // namespace zelvik
