// The settings of section "Config": every key with its stored name, type and default, how they
// are read (with the older keys and their migration) and how they are saved. No other file
// spells a key string: callers use the names in `cle`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Stored names of the keys (UTF-8, accents kept).
namespace cle {
inline constexpr const char* Config = "Config";  // the section
inline constexpr const char* Langue = "Langue";
inline constexpr const char* TempoPing = "TempoPing";
inline constexpr const char* MasqueParDefaut = "MasqueParDéfaut";
inline constexpr const char* RepliMode = "RepliMode";
inline constexpr const char* RepliAdresse = "RepliAdresse";
inline constexpr const char* PortParDefaut = "PortParDéfaut";
inline constexpr const char* PortParDefautWOL = "PortParDéfautWOL";
inline constexpr const char* PortParDefautWOW = "PortParDéfautWOW";
inline constexpr const char* DelaiAvantRedemarrage = "DélaiAvantRedémarrageExtinctionParDéfaut";
inline constexpr const char* MessageParDefaut = "MessageParDéfaut";
inline constexpr const char* ForcerParDefaut = "ForcerParDéfaut";
inline constexpr const char* DelaiEntreDeuxReveils = "DélaiEntreDeuxRéveils";
inline constexpr const char* DelaiEntreDeuxReveilsWOL = "DélaiEntreDeuxRéveilsWOL";
inline constexpr const char* DelaiEntreDeuxReveilsWOW = "DélaiEntreDeuxRéveilsWOW";
inline constexpr const char* ScriptWOWParDefaut = "ScriptWOWParDéfaut";
inline constexpr const char* ScriptWOWUrl = "ScriptWOWUrl";
inline constexpr const char* WOWSansConfirmation = "WOWTraiterIPPubliquesSansConfirmation";
inline constexpr const char* ProxyType = "ProxyType";
inline constexpr const char* ProxyAdresse = "ProxyAdresse";
inline constexpr const char* ProxyPort = "ProxyPort";
inline constexpr const char* ProxyLogin = "ProxyLogin";
inline constexpr const char* ProxyPassword = "ProxyPassword";
inline constexpr const char* ProxyAccesDirect = "ProxySiErreurTesterAussiAccèsDirect";
inline constexpr const char* AuthentificationMode = "AuthentificationMode";
inline constexpr const char* AuthentificationLogin = "AuthentificationLogin";
inline constexpr const char* AuthentificationPassword = "AuthentificationPassword";
inline constexpr const char* NbMachines = "NbMachines";
inline constexpr const char* Machine = "Machine";  // + number
inline constexpr const char* FenetreMemoriserTaille = "FenêtreMémoriserTaille";
inline constexpr const char* FenetreMemoriserPosition = "FenêtreMémoriserPosition";
inline constexpr const char* FenetreEtat = "FenêtreEtat";
inline constexpr const char* FenetreHauteur = "FenêtreHauteur";
inline constexpr const char* FenetreLargeur = "FenêtreLargeur";
inline constexpr const char* FenetreGauche = "FenêtreGauche";
inline constexpr const char* FenetreHaut = "FenêtreHaut";
inline constexpr const char* FenetreColonnes = "FenêtreMémoriserConfigColonnes";
inline constexpr const char* MinimiserSystray = "MinimiserSystray";
inline constexpr const char* ToujoursAuDessus = "ToujoursAuDessus";
inline constexpr const char* Confirmation = "Confirmation";
inline constexpr const char* ConfirmationSiPlusieurs = "ConfirmationSiPlusieursMachinesUniquement";
inline constexpr const char* ZapperConfigAction = "ZapperConfigAction";
inline constexpr const char* NePasStopper = "NePasStopper";
inline constexpr const char* FenetreTraitementMultiselection =
    "FenêtreTraitementSeulementMultisélection";
inline constexpr const char* FenetreTraitementFermer = "FenêtreTraitementFermerAutomatiquement";
inline constexpr const char* MettreEnRougeReveil = "MettreEnRougeRéveil";
inline constexpr const char* ActualiserEtat = "ActualiserEtatMachines";  // seconds, 0: never
inline constexpr const char* AstucesAfficher = "AstucesAfficherAuDémarrage";
inline constexpr const char* AstucesDerniere = "AstucesDernièreAffichée";
inline constexpr const char* FichierImport = "FichierImport";
inline constexpr const char* DernierDossierOuvert = "DernierDossierOuvert";
inline constexpr const char* NbCommandes = "NbCommandes";
inline constexpr const char* Commande = "Commande";  // + number
inline constexpr const char* ListeDossiers = "ListeDossiers";
inline constexpr const char* Tri = "Tri";
}  // namespace cle

// A custom command: caption | integer (session seconds, -1 none) | command line.
struct CommandePersonnalisee {
    std::string libelle;
    long long duree = -1;
    std::string ligne;
    bool operator==(const CommandePersonnalisee&) const = default;
};
// Parses "caption|n|command line" (the command line keeps any further "|").
CommandePersonnalisee LireCommande(std::string_view valeur);
std::string TexteCommande(const CommandePersonnalisee& commande);

// Settings read at start by both programs (first key table).
struct ReglagesDemarrage {
    std::string langue;
    long long tempoPing = 300;  // ms
    std::string masqueParDefaut = "255.255.255.0";
    long long repliMode = 0;
    std::string repliAdresse = "255.255.255.255";
    long long portParDefautWOL = 9;
    long long portParDefautWOW = 9;
    long long delaiAvantRedemarrage = 60;  // s
    std::string messageParDefaut;
    bool forcerParDefaut = false;
    long long delaiEntreDeuxReveilsWOL = 1;  // ms
    long long delaiEntreDeuxReveilsWOW = 1;  // ms
    // No script is hosted for anyone: by default the user's own relay (velmora-relay), whose
    // address and key the user fills in.
    bool scriptWOWParDefaut = false;
    std::string scriptWOWUrl =
        "https://wake:YOUR_KEY@wake.example.org/wake?ip=%ip%&mac=%mac%&port=%port%";
    bool wowSansConfirmation = false;
    long long proxyType = 1;
    std::string proxyAdresse;
    std::string proxyPort;
    std::string proxyLogin;
    std::string proxyPassword;  // decoded
    bool proxyAccesDirect = false;
    long long authentificationMode = 0;
    std::string authentificationLogin;
    std::string authentificationPassword;  // decoded
    long long nbMachines = -1;             // older location of the machine count

    // Reads the first key table from `fichier`. `configNouvelle` is true when `Langue` was
    // absent: the older wake delay is then taken in ms, otherwise in seconds (x 1000).
    // Non-numeric values of numeric keys read as the key's default.
    static ReglagesDemarrage Lire(const std::string& fichier, bool configNouvelle);
};

// The longest interval of the background status sweep (s): one day.
inline constexpr long long kActualiserEtatMax = 86400;

// Settings of the windowed program (second key table).
struct ReglagesFenetre {
    bool memoriserTaille = false;
    bool memoriserPosition = false;
    long long etat = 0;
    long long hauteur = 7300;  // twips
    long long largeur = 11400;
    long long gauche = 1000;
    long long haut = 1000;
    std::string colonnes;
    bool minimiserSystray = false;
    bool toujoursAuDessus = false;
    bool confirmation = true;
    bool confirmationSiPlusieurs = false;
    bool zapperConfigAction = false;
    bool nePasStopper = false;
    bool fenetreTraitementMultiselection = true;
    bool fenetreTraitementFermer = false;
    bool mettreEnRougeReveil = false;
    long long actualiserEtat = 0;  // s between two background sweeps of the folder; 0: never
    bool astucesAfficher = true;
    long long astucesDerniere = 0;
    std::string fichierImport;  // default: configuration folder + "trellide.txt"
    std::string dernierDossierOuvert;
    std::vector<CommandePersonnalisee> commandes;
    std::string listeDossiers;
    std::string tri;

    // Reads the window keys. When NbCommandes is absent, the two built-in commands are made
    // with the given captions. `fichierImportDefaut` is the default of FichierImport.
    static ReglagesFenetre Lire(const std::string& fichier, const std::string& libelleBureau,
                                const std::string& libelleExplorer,
                                const std::string& fichierImportDefaut);
};

// Value conventions of the file.
std::string TexteBooleen(bool valeur);  // "-1" / "0"
// True when the numeric value is not 0; a non-numeric text gives `defaut`.
bool LireBooleen(std::string_view texte, bool defaut);
// The words True/False in any case, or a number (ScriptWOWParDéfaut).
bool LireBooleenTexte(std::string_view texte, bool defaut);
// A number, or `defaut` when the text is not one.
long long LireEntier(std::string_view texte, long long defaut);

// Writes the settings of the configuration dialog in their fixed order, then the custom commands
// (Commande1..n, NbCommandes, surplus deleted), in one rewrite. False (with `erreur`) when the
// write failed.
bool SauverReglages(const std::string& fichier, const ReglagesDemarrage& demarrage,
                    const ReglagesFenetre& fenetre, std::string* erreur = nullptr);

// ProxyPassword and AuthentificationPassword are stored through CoderConfig / DecoderConfig
// (common/text/Commun.h).

}  // namespace velmora
