// Wake via Internet against a local HTTP server and a real tinyproxy with basic
// authentication, all on loopback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/i18n/Traduction.h"
#include "common/net/ReveilInternet.h"
#include "common/platform/Outil.h"
#include "test_net_espaces.h"
#include "test_net_pairs.h"

namespace velmora::net {
namespace {

using test::ServeurHttp;

ReglagesDemarrage Reglages(const std::string& modele, long long type = 1) {
    ReglagesDemarrage r;
    r.scriptWOWParDefaut = false;
    r.scriptWOWUrl = modele;
    r.proxyType = type;
    return r;
}

// Sets an environment variable for the life of the object.
class Environnement {
  public:
    Environnement(const char* nom, const std::string& valeur) : m_nom(nom) {
        if (const char* v = ::getenv(nom)) m_ancienne = v, m_avait = true;
        ::setenv(nom, valeur.c_str(), 1);
    }
    ~Environnement() {
        if (m_avait)
            ::setenv(m_nom, m_ancienne.c_str(), 1);
        else
            ::unsetenv(m_nom);
    }

  private:
    const char* m_nom;
    std::string m_ancienne;
    bool m_avait = false;
};

TEST(ReveilInternet, PlaceholdersInAnyCaseAreReplacedAsTyped) {
    ServeurHttp serveur;
    std::string reponse;
    ASSERT_TRUE(ReveillerParInternet(
        "pc.example", 7, "00-11-22-AA-bb-CC", reponse,
        Reglages(serveur.Base() + "/w?ip=%IP%&mac=%Mac%&port=%port%&again=%ip%")));
    EXPECT_EQ(reponse, "done");
    EXPECT_EQ(serveur.Lignes(),
              (std::vector<std::string>{"GET /w?ip=pc.example&mac=00-11-22-AA-bb-CC&port=7&"
                                        "again=pc.example HTTP/1.1"}));
}

TEST(ReveilInternet, ValuesThatWouldChangeTheRequestAreRefusedBeforeAnythingIsSent) {
    ServeurHttp serveur;
    const auto r = Reglages(serveur.Base() + "/w?ip=%ip%&mac=%mac%&port=%port%");
    struct Cas {
        std::string adresse, mac;
        long long port;
        std::string valeur;  // named by the message
    };
    for (const Cas& c : std::vector<Cas>{{"127.0.0.1#x", "00:11:22:33:44:55", 9, "127.0.0.1#x"},
                                         {"host&mac=01", "00:11:22:33:44:55", 9, "host&mac=01"},
                                         {"name@host", "00:11:22:33:44:55", 9, "name@host"},
                                         {"-host", "00:11:22:33:44:55", 9, "-host"},
                                         {"a b", "00:11:22:33:44:55", 9, "a b"},
                                         {"", "00:11:22:33:44:55", 9, "''"},
                                         {"pc1", "zz&cmd=reboot", 9, "zz&cmd=reboot"},
                                         {"pc1", "", 9, "''"},
                                         {"pc1", "00:11:22:33:44:55", 70000, "70000"},
                                         {"pc1", "00:11:22:33:44:55", -1, "-1"}}) {
        std::string reponse;
        EXPECT_FALSE(ReveillerParInternet(c.adresse, c.port, c.mac, reponse, r)) << c.valeur;
        EXPECT_NE(reponse.find(c.valeur == "''" ? "''" : "'" + c.valeur + "'"), std::string::npos)
            << reponse;
    }
    EXPECT_TRUE(serveur.Requetes().empty()) << "no request is sent";

    // A host name with "_" is fine; an address with leading zeros goes normalised; a value the
    // template does not use is not checked.
    std::string reponse;
    ASSERT_TRUE(ReveillerParInternet("010.077.000.001", 9, "00:11:22:33:44:55", reponse, r));
    ASSERT_TRUE(ReveillerParInternet("my_pc.lan", 9, "00:11:22:33:44:55", reponse, r));
    ASSERT_TRUE(
        ReveillerParInternet("pc1", 9, "", reponse, Reglages(serveur.Base() + "/w?ip=%ip%")));
    EXPECT_EQ(serveur.Lignes(),
              (std::vector<std::string>{"GET /w?ip=10.77.0.1&mac=00:11:22:33:44:55&port=9 HTTP/1.1",
                                        "GET /w?ip=my_pc.lan&mac=00:11:22:33:44:55&port=9 HTTP/1.1",
                                        "GET /w?ip=pc1 HTTP/1.1"}));
}

TEST(ReveilInternet, OnlyExactly200OKSucceedsAndTheBodyIsReturned) {
    struct Cas {
        std::string reponse;
        bool succes;
        std::string corps;
    };
    const std::vector<Cas> cas = {
        {ServeurHttp::Reponse("200 OK", "woken", "HTTP/1.0"), true, "woken"},
        {ServeurHttp::Reponse("200 Fine", "fine"), false, "fine"},
        {ServeurHttp::Reponse("200 ok", "lower"), false, "lower"},
        {ServeurHttp::Reponse("404 Not Found", "missing"), false, "missing"},
        {ServeurHttp::Reponse("302 Found", "moved", "HTTP/1.1", "Location: /elsewhere\r\n"), false,
         "moved"},
        {"HTTP/1.1 100 Continue\r\n\r\n" + ServeurHttp::Reponse("200 OK", "after"), true, "after"},
    };
    for (const auto& c : cas) {
        ServeurHttp serveur(c.reponse);
        std::string reponse = "unchanged";
        EXPECT_EQ(ReveillerParInternet("1.2.3.4", 9, "00:11:22:33:44:55", reponse,
                                       Reglages(serveur.Base() + "/?ip=%ip%")),
                  c.succes)
            << c.reponse;
        EXPECT_EQ(reponse, c.corps);
        EXPECT_EQ(serveur.Requetes().size(), 1u) << "a redirect is not followed";
    }
}

TEST(ReveilInternet, MissingTemplateOrRefusedConnectionFails) {
    std::string reponse;
    ReglagesDemarrage integre;  // a file that asks for the former default script
    integre.scriptWOWParDefaut = true;
    EXPECT_FALSE(ReveillerParInternet("1.2.3.4", 9, "00:11:22:33:44:55", reponse, integre));
    EXPECT_NE(reponse.find("ScriptWOWUrl"), std::string::npos);
    reponse = "unchanged";
    const uint16_t ferme = test::PortLibre();
    EXPECT_FALSE(ReveillerParInternet("1.2.3.4", 9, "m", reponse,
                                      Reglages("http://127.0.0.1:" + std::to_string(ferme) + "/")));
    EXPECT_EQ(reponse, "unchanged");
}

TEST(ReveilInternet, WithoutATemplateTheMessageNamesTheRelayAndTheLineToWrite) {
    ReglagesDemarrage integre;  // a file that asks for the former default script
    integre.scriptWOWParDefaut = true;
    std::string reponse;
    i18n::Traductions().Clear();  // no table loaded: the French built-in text
    EXPECT_FALSE(ReveillerParInternet("1.2.3.4", 9, "00:11:22:33:44:55", reponse, integre));
    EXPECT_TRUE(reponse.starts_with("il n'y a pas de script de réveil par défaut")) << reponse;
    EXPECT_NE(reponse.find("velmora-relay"), std::string::npos);
    EXPECT_NE(reponse.find("ScriptWOWUrl=https://wake:CLÉ@ADRESSE/?ip=%ip%&mac=%mac%&port=%port%"),
              std::string::npos);
    ASSERT_TRUE(i18n::ChargerTraductions(i18n::ListeTextes::Console,
                                         VELMORA_SOURCE_DIR "/lang/English.lng"));
    EXPECT_FALSE(ReveillerParInternet("1.2.3.4", 9, "00:11:22:33:44:55", reponse, integre));
    EXPECT_TRUE(reponse.starts_with("there is no default wake script: install velmora-relay"));
    EXPECT_FALSE(ReveillerParInternet("1.2.3.4", 9, "m", reponse, Reglages("")));
    EXPECT_TRUE(reponse.starts_with("ScriptWOWUrl is empty")) << reponse;
    i18n::Traductions().Clear();
}

TEST(ReveilInternet, ResumeReponseKeepsOneSafeLine) {
    EXPECT_EQ(ResumeReponse(""), "");
    EXPECT_EQ(ResumeReponse("\r\n403 Forbidden: wrong key\r\nmore"), "403 Forbidden: wrong key");
    // A hostile server's escape sequences never reach the terminal.
    EXPECT_EQ(ResumeReponse("\x1b[2Jcleared\x07\x7f"), "[2Jcleared");
    const std::string longue = std::string(299, 'a') + "é" + std::string(50, 'b');
    const std::string resume = ResumeReponse(longue);
    EXPECT_EQ(resume, std::string(299, 'a') + "...");  // "é" is not cut in two
}

TEST(ReveilInternet, ServerThatNeverAnswersFailsAfterTheTimeLimit) {
    ServeurHttp muet("");
    std::string reponse = "unchanged";
    EXPECT_FALSE(ReveillerParInternet("1.2.3.4", 9, "m", reponse, Reglages(muet.Base() + "/")));
    EXPECT_EQ(reponse, "unchanged");
    EXPECT_EQ(muet.Requetes().size(), 1u);
}

TEST(ReveilInternet, StopRequestEndsAWaitingRequest) {
    ServeurHttp muet("");
    int appels = 0;
    platform::DefinirAttenteOutils([&] { return ++appels > 0; });
    std::string reponse = "unchanged";
    EXPECT_FALSE(ReveillerParInternet("1.2.3.4", 9, "m", reponse, Reglages(muet.Base() + "/")));
    platform::DefinirAttenteOutils({});
    EXPECT_EQ(appels, 1) << "polled, and the first true ends the attempt";
    EXPECT_EQ(reponse, "unchanged");
}

TEST(ReveilInternet, RefusingProxyIsFollowedByADirectRetryOnlyWhenAsked) {
    ServeurHttp serveur;
    auto r = Reglages(serveur.Base() + "/?mac=%mac%", 2);
    r.proxyAdresse = "127.0.0.1";
    r.proxyPort = std::to_string(test::PortLibre());
    std::string reponse;
    EXPECT_FALSE(ReveillerParInternet("a", 9, "00:11:22:33:44:55", reponse, r));
    EXPECT_TRUE(serveur.Requetes().empty());
    r.proxyAccesDirect = true;
    EXPECT_TRUE(ReveillerParInternet("a", 9, "00:11:22:33:44:55", reponse, r));
    EXPECT_EQ(serveur.Requetes().size(), 1u);
    // Type 1 with the retry setting: one request only, even when it fails.
    ServeurHttp refus(ServeurHttp::Reponse("500 Internal Server Error", "no"));
    auto direct = Reglages(refus.Base() + "/", 1);
    direct.proxyAccesDirect = true;
    EXPECT_FALSE(ReveillerParInternet("a", 9, "m", reponse, direct));
    EXPECT_EQ(refus.Requetes().size(), 1u);
}

TEST(ReveilInternet, DirectAccessIgnoresTheEnvironmentProxyAndDefaultAccessFollowsIt) {
    ServeurHttp serveur;
    Environnement proxy("http_proxy", "http://127.0.0.1:" + std::to_string(test::PortLibre()));
    Environnement sansExceptions("no_proxy", "");
    std::string reponse;
    EXPECT_TRUE(ReveillerParInternet("a", 9, "m", reponse, Reglages(serveur.Base() + "/", 1)));
    EXPECT_FALSE(ReveillerParInternet("a", 9, "m", reponse, Reglages(serveur.Base() + "/", 0)));
    EXPECT_EQ(serveur.Requetes().size(), 1u);
}

// Debian's tinyproxy with basic authentication, on a free loopback port.
class Tinyproxy {
  public:
    Tinyproxy() : m_port(test::PortLibre()) {
        const char* binaire = "/usr/bin/tinyproxy";
        if (::access(binaire, X_OK) != 0) return;
        char modele[] = "/tmp/velmora-tinyproxy-XXXXXX";
        if (!::mkdtemp(modele)) return;
        m_dossier = modele;
        std::ifstream source(VELMORA_SOURCE_DIR "/tests/peers/tinyproxy/tinyproxy.conf.in");
        std::string conf((std::istreambuf_iterator<char>(source)),
                         std::istreambuf_iterator<char>());
        for (const auto& [cle, valeur] :
             {std::pair<std::string, std::string>{"@PORT@", std::to_string(m_port)},
              {"@DIR@", m_dossier}})
            for (size_t p = conf.find(cle); p != std::string::npos;
                 p = conf.find(cle, p + valeur.size()))
                conf.replace(p, cle.size(), valeur);
        std::ofstream(m_dossier + "/tinyproxy.conf") << conf;
        m_processus = std::make_unique<test::Processus>(
            std::vector<std::string>{binaire, "-d", "-c", m_dossier + "/tinyproxy.conf"});
        m_pret = m_processus->Lance() && test::AttendrePort(m_port);
    }
    ~Tinyproxy() {
        m_processus.reset();
        if (!m_dossier.empty()) std::filesystem::remove_all(m_dossier);
    }
    bool Pret() const { return m_pret; }
    uint16_t Port() const { return m_port; }

  private:
    uint16_t m_port;
    std::string m_dossier;
    std::unique_ptr<test::Processus> m_processus;
    bool m_pret = false;
};

TEST(ReveilInternet, NamedProxyWithBasicAuthenticationIsUsedEvenForNoProxyHosts) {
    Tinyproxy proxy;
    if (!proxy.Pret())
        VELMORA_PAIR_INDISPONIBLE(
            "tinyproxy (package tinyproxy) is not installed or did not start");
    ServeurHttp serveur;
    Environnement exceptions("no_proxy", "127.0.0.1,localhost");
    auto r = Reglages(serveur.Base() + "/?ip=%ip%", 2);
    r.proxyAdresse = "127.0.0.1";
    r.proxyPort = std::to_string(proxy.Port());
    r.proxyLogin = "alice";
    r.proxyPassword = "s3cret";
    std::string reponse;
    ASSERT_TRUE(ReveillerParInternet("10.9.8.7", 9, "m", reponse, r)) << reponse;
    EXPECT_EQ(reponse, "done");
    ASSERT_EQ(serveur.Requetes().size(), 1u);
    EXPECT_NE(serveur.Requetes()[0].find("tinyproxy"), std::string::npos) << "through the proxy";
    EXPECT_EQ(serveur.Lignes()[0].substr(0, 17), "GET /?ip=10.9.8.7");

    r.proxyPassword = "wrong";  // tinyproxy answers 401
    EXPECT_FALSE(ReveillerParInternet("10.9.8.7", 9, "m", reponse, r));
    r.proxyLogin.clear();  // 407
    EXPECT_FALSE(ReveillerParInternet("10.9.8.7", 9, "m", reponse, r));
    EXPECT_EQ(serveur.Requetes().size(), 1u);
    // The direct retry after the refusal reaches the server itself.
    r.proxyAccesDirect = true;
    EXPECT_TRUE(ReveillerParInternet("10.9.8.7", 9, "m", reponse, r));
    EXPECT_EQ(serveur.Requetes().size(), 2u);
}

}  // namespace
}  // namespace velmora::net
