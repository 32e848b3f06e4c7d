// Built-in French texts of the network operations, shared by both programs (added after each
// program's own list): the reasons of the Windows error numbers the remote actions report, the
// wake-via-Internet set-up messages, and the refusals of values that cannot be sent to a machine
// or to another program.
#include "common/i18n/Textes.h"
#include "common/i18n/Traduction.h"

namespace velmora::i18n {

const std::vector<std::pair<const char*, const char*>>& TextesReseau() {
    static const std::vector<std::pair<const char*, const char*>> textes = {
        {"ERR_WINDOWS_5", "Accès refusé."},
        {"ERR_WINDOWS_31", "Un périphérique attaché au système ne fonctionne pas correctement."},
        {"ERR_WINDOWS_50", "Cette demande n'est pas prise en charge."},
        {"ERR_WINDOWS_53", "Le chemin réseau n'a pas été trouvé."},
        {"ERR_WINDOWS_67", "Le nom réseau est introuvable."},
        {"ERR_WINDOWS_87", "Paramètre incorrect."},
        {"ERR_WINDOWS_121", "Le délai d'attente du sémaphore a expiré."},
        {"ERR_WINDOWS_1115", "Un arrêt du système est en cours."},
        {"ERR_WINDOWS_1116",
         "Impossible d'annuler l'arrêt du système car aucun arrêt n'était en cours."},
        {"ERR_WINDOWS_1191",
         "Impossible de lancer l'arrêt du système car d'autres utilisateurs sont connectés à "
         "l'ordinateur."},
        {"ERR_WINDOWS_1223", "L'opération a été annulée par l'utilisateur."},
        {"ERR_WINDOWS_1225", "L'ordinateur distant a refusé la connexion réseau."},
        {"ERR_WINDOWS_1231", "L'emplacement réseau ne peut pas être atteint."},
        {"ERR_WINDOWS_1232", "L'emplacement réseau ne peut pas être atteint."},
        {"ERR_WINDOWS_1326", "Nom d'utilisateur ou mot de passe incorrect."},
        {"ERR_WINDOWS_1330", "Le mot de passe de ce compte a expiré."},
        {"ERR_WINDOWS_1331",
         "Cet utilisateur ne peut pas se connecter car ce compte est actuellement désactivé."},
        {"ERR_WINDOWS_1460", "La machine distante n'a pas répondu à temps."},
        {"ERR_WINDOWS_1728", "La machine distante a envoyé une réponse illisible."},
        {"ERR_WINDOWS_1909", "Le compte référencé est actuellement verrouillé."},
        {"ERR_WINDOWS_RPC_INDISPONIBLE", "Le serveur RPC n'est pas disponible."},
        {"ERR_REVEIL_PROTOCOLE",
         "L'adresse du script de réveil via Internet (ScriptWOWUrl) doit commencer par http:// "
         "ou https:// et non par %v://."},
        {"ERR_NOM_INCONNU", "Le nom '%v' ne correspond à aucune adresse."},
        {"ERR_DELAI_INVALIDE", "Délai invalide : %v"},
        {"ERR_SAUT_DE_LIGNE",
         "Le login ou le mot de passe contient un saut de ligne, qui ne peut pas être transmis."},
        {"ERR_MOT_DE_PASSE_TROP_LONG", "Le mot de passe est trop long pour être transmis."},
        {"ERR_PAQUET_MANQUANT", "Programme introuvable (%v) : installez le paquet %v."},
        {"ERR_ASSISTANT_WMI_MANQUANT",
         "L'assistant WMI velmora-wmi est introuvable (ni à côté du programme, ni dans "
         "libexec/velmora) : réinstallez Velmora."},
        {"ERR_WMI_LOGIN_NECESSAIRE",
         "Un login est nécessaire : aucun n'est donné pour cette machine ni dans la "
         "configuration, et aucun ticket Kerberos n'est ouvert."},
        {"ERR_REVEIL_ADRESSE",
         "L'adresse '%v' n'est ni une adresse IP ni un nom d'hôte : aucune demande n'est "
         "envoyée."},
        {"ERR_REVEIL_MAC", "L'adresse MAC '%v' n'est pas valide : aucune demande n'est envoyée."},
        {"ERR_REVEIL_PORT", "Le port '%v' n'est pas valide : aucune demande n'est envoyée."},
        {"ERR_NOM_SANS_ADRESSE_LOCALE",
         "Le nom '%v' ne correspond à aucune adresse et aucune adresse locale n'est disponible."},
        {"ERR_ADRESSE_IP_INVALIDE", "Adresse IP invalide : '%v'"},
        {"ERR_MASQUE_INVALIDE", "Masque de sous-réseau invalide : '%v'"},
        {"ERR_REVEIL_MAC_INVALIDE", "Adresse MAC invalide : '%v'"},
        {"ERR_PORT_INVALIDE", "Port invalide : %v"},
        {"MSG_ERREUR_REVEIL_SANS_SCRIPT",
         "il n'y a pas de script de réveil par défaut : installez velmora-relay sur une "
         "machine toujours allumée, puis écrivez dans la section [Config] "
         "ScriptWOWParDéfaut=0 et "
         "ScriptWOWUrl=https://wake:CLÉ@ADRESSE/?ip=%ip%&mac=%mac%&port=%port%"},
        {"MSG_ERREUR_SCRIPT_WOW_URL_VIDE",
         "ScriptWOWUrl est vide : écrivez-y l'adresse de votre script de réveil, par "
         "exemple celle de velmora-relay : "
         "https://wake:CLÉ@ADRESSE/?ip=%ip%&mac=%mac%&port=%port%"},
        {"ERR_DATAGRAMME_TRONQUE", "Le datagramme n'a pas été envoyé en entier."},
        {"ERR_OUTIL_ECHEC", "L'outil a échoué"},
        {"MSG_ERREUR_COMMANDE_OPTION",
         "La commande n'est pas lancée pour '%v' : la valeur '%v' commence par '-', '/' ou '+' au "
         "début d'un argument, où le programme la prendrait pour une de ses options (placez "
         "'--' avant elle si le programme l'accepte)."},
        {"MSG_ERREUR_ADRESSE_INVALIDE",
         "L'adresse ne doit ni commencer par '-' ni contenir d'espace ou de caractère de "
         "contrôle..."},
    };
    return textes;
}

std::string TexteReseau(std::string_view cle, const std::vector<std::string>& valeurs) {
    std::string texte = Tr(cle);
    if (texte.empty()) {
        for (const auto& [c, t] : TextesReseau())
            if (cle == c) texte = ConvertirSautsDeLigne(t);
    }
    return RemplacerVariables(texte, valeurs);
}

}  // namespace velmora::i18n
