// Machine lines, folders and settings as stored in the Configuration file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/config/Config.h"
#include "common/config/IniFile.h"
#include "common/config/Machine.h"
#include "common/config/MiseAJourMachines.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

class Fichier : public ::testing::Test {
  protected:
    void SetUp() override {
        m_chemin = (fs::temp_directory_path() /
                    ("velmora_cfg_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini"))
                       .string();
        fs::remove(m_chemin);
    }
    void TearDown() override {
        fs::remove(m_chemin);
        fs::remove(m_chemin + ".lock");
    }
    void Ecrire(const std::string& contenu) { std::ofstream(m_chemin) << contenu; }
    std::string m_chemin;
};

}  // namespace

TEST(LigneMachine, EveryLayoutReads) {
    Machine m = LireLigneMachine("pc1|1.2.3.4|255.0.0.0|7|00-11-22-33-44-55|admin|1DE1|bureau");
    EXPECT_EQ(m.nom, "pc1");
    EXPECT_EQ(m.motDePasse, "1DE1");
    EXPECT_EQ(m.commentaire, "bureau");
    EXPECT_EQ(LireLigneMachine(LigneMachine(m)), m);
    // 4 fields: name, comment, address, MAC.
    m = LireLigneMachine("pc2|salle B|pc2.local|00:11:22:33:44:55");
    EXPECT_EQ(m.commentaire, "salle B");
    EXPECT_EQ(m.adresse, "pc2.local");
    EXPECT_EQ(m.adresseMAC, "00:11:22:33:44:55");
    // 6 fields: the comment is last; 7 fields: login and password, no comment.
    EXPECT_EQ(LireLigneMachine("a|b|c|d|e|f").commentaire, "f");
    m = LireLigneMachine("a|b|c|d|e|f|g");
    EXPECT_EQ(m.login, "f");
    EXPECT_EQ(m.motDePasse, "g");
    EXPECT_EQ(m.commentaire, "");
    // Never written by the program, but read without failing.
    EXPECT_EQ(LireLigneMachine("a|b|c|d|e").adresseMAC, "e");
    EXPECT_EQ(LireLigneMachine("").nom, "");
    EXPECT_EQ(LireLigneMachine("a|b").commentaire, "b");
    std::string mille = "n";
    for (int i = 0; i < 1000; ++i) mille += "|f" + std::to_string(i);
    EXPECT_EQ(LireLigneMachine(mille).commentaire.substr(0, 9), "f6|f7|f8|");
    // A comment holding "|" comes back whole.
    m.commentaire = "baie 2 | prise 14";
    EXPECT_EQ(LireLigneMachine(LigneMachine(m)), m);
    // An empty name keeps all its separators.
    EXPECT_EQ(LigneMachine(Machine{}), "|||||||");
}

TEST_F(Fichier, FolderSaveRemovesSurplusAndLoadsBack) {
    std::vector<Machine> machines;
    for (int i = 1; i <= 5; ++i) {
        Machine m;
        m.nom = "pc" + std::to_string(i);
        m.adresse = "10.0.0." + std::to_string(i);
        machines.push_back(m);
    }
    ASSERT_TRUE(SauvegarderDossier(m_chemin, "Salle", machines));
    machines.resize(2);
    ASSERT_TRUE(SauvegarderDossier(m_chemin, "Salle", machines));
    EXPECT_EQ(LireIni(m_chemin, "Salle", "Machine3", "absent"), "absent");
    EXPECT_EQ(LireIni(m_chemin, "Salle", "NbMachines", ""), "2");
    EXPECT_EQ(ChargerDossier(m_chemin, "salle"), machines);
    ASSERT_TRUE(SauvegarderDossier(m_chemin, "Salle", {}));
    EXPECT_TRUE(LireDocumentIni(m_chemin).Keys("Salle").empty());
    EXPECT_TRUE(ChargerDossier(m_chemin, "Salle").empty());
}

TEST_F(Fichier, DamagedCountsDoNotMakeUpMachines) {
    Ecrire(
        "[A]\nNbMachines=999999999\nMachine1=x|1.1.1.1\n[B]\nNbMachines=abc\nMachine1=y\n"
        "[C]\nNbMachines=-4\n");
    EXPECT_EQ(ChargerDossier(m_chemin, "A").size(), 1u);
    EXPECT_TRUE(ChargerDossier(m_chemin, "B").empty());
    EXPECT_TRUE(ChargerDossier(m_chemin, "C").empty());
}

TEST_F(Fichier, FolderList) {
    EXPECT_EQ(ListerDossiers(m_chemin), std::vector<std::string>{"Machines"});
    Ecrire("[Config]\nLangue=x\n[Salle B]\n[CONFIG]\n[Atelier]\n");
    EXPECT_EQ(ListerDossiers(m_chemin), (std::vector<std::string>{"Salle B", "Atelier"}));
    Ecrire("[Config]\nListeDossiers=Atelier||Salle B|atelier\n");
    EXPECT_EQ(ListerDossiers(m_chemin), (std::vector<std::string>{"Atelier", "Salle B"}));
}

TEST_F(Fichier, OlderKeysAndTheirRules) {
    Ecrire(
        "[Config]\nLangue=Français\nPortParDéfaut=7\nDélaiEntreDeuxRéveils=2\nProxyType=5\n"
        "TempoPing=abc\nProxySiErreurTesterAussiAccèsDirect=oui\n");
    ReglagesDemarrage r = ReglagesDemarrage::Lire(m_chemin, false);
    EXPECT_EQ(r.portParDefautWOL, 7);
    EXPECT_EQ(r.portParDefautWOW, 7);
    EXPECT_EQ(r.delaiEntreDeuxReveilsWOL, 2000);
    EXPECT_EQ(r.delaiEntreDeuxReveilsWOW, 2000);
    EXPECT_EQ(r.proxyType, 1);
    EXPECT_EQ(r.tempoPing, 300);  // non-numeric reads as the default
    EXPECT_FALSE(r.proxyAccesDirect);
    // A new file keeps the older delay unchanged.
    fs::remove(m_chemin);
    r = ReglagesDemarrage::Lire(m_chemin, true);
    EXPECT_EQ(r.delaiEntreDeuxReveilsWOL, 1);
    EXPECT_EQ(r.portParDefautWOL, 9);
    // No script is hosted for anyone: a new file points at the user's own relay, whose address
    // the user fills in; a file that asks for the former default script keeps it.
    EXPECT_FALSE(r.scriptWOWParDefaut);
    EXPECT_EQ(r.scriptWOWUrl,
              "https://wake:YOUR_KEY@wake.example.org/wake?ip=%ip%&mac=%mac%&port=%port%");
    Ecrire("[Config]\nScriptWOWParDéfaut=True\n");
    EXPECT_TRUE(ReglagesDemarrage::Lire(m_chemin, false).scriptWOWParDefaut);
    Ecrire("[Config]\nScriptWOWParDéfaut=faLSe\nProxyType=0\n");
    r = ReglagesDemarrage::Lire(m_chemin, false);
    EXPECT_FALSE(r.scriptWOWParDefaut);
    EXPECT_EQ(r.proxyType, 0);
}

TEST_F(Fichier, SettingsSaveAndReadBackWithCommands) {
    ReglagesDemarrage d;
    d.proxyPassword = "sécret";
    d.authentificationPassword = "p|w=d";
    d.scriptWOWParDefaut = false;
    ReglagesFenetre f = ReglagesFenetre::Lire(m_chemin, "Bureau", "Fichiers", "/tmp/t.txt");
    ASSERT_EQ(f.commandes.size(), 2u);  // the built-in commands when none are stored
    EXPECT_EQ(f.commandes[0].ligne, "xfreerdp /v:%ip%");
    EXPECT_EQ(f.commandes[1].duree, 60);
    f.commandes.push_back({"ssh", -1, "x-terminal-emulator -e ssh %ip% | tee"});
    ASSERT_TRUE(SauverReglages(m_chemin, d, f));
    EXPECT_EQ(LireIni(m_chemin, "Config", "ScriptWOWParDéfaut", ""), "0");
    EXPECT_NE(LireIni(m_chemin, "Config", "ProxyPassword", ""), "sécret");
    ReglagesDemarrage d2 = ReglagesDemarrage::Lire(m_chemin, false);
    EXPECT_EQ(d2.proxyPassword, "sécret");
    EXPECT_EQ(d2.authentificationPassword, "p|w=d");
    ReglagesFenetre f2 = ReglagesFenetre::Lire(m_chemin, "", "", "");
    EXPECT_EQ(f2.commandes, f.commandes);
    f.commandes.resize(1);
    ASSERT_TRUE(SauverReglages(m_chemin, d, f));
    EXPECT_EQ(LireIni(m_chemin, "Config", "Commande2", "absent"), "absent");
    EXPECT_EQ(ReglagesFenetre::Lire(m_chemin, "", "", "").commandes.size(), 1u);
}

TEST_F(Fichier, NewMacAddressesAreGroupedAndReachTheDiskSoon) {
    std::string texte = "[salle]\nNbMachines=200\n";
    for (int k = 1; k <= 200; ++k)
        texte += "Machine" + std::to_string(k) + "=pc" + std::to_string(k) + "|10.0.0.1|||||\n";
    Ecrire(texte);
    {
        EcritureGroupeeMAC ecriture(m_chemin, std::chrono::milliseconds(100));
        for (size_t k = 1; k <= 200; ++k)
            ecriture.Ajouter({"salle", k, "pc" + std::to_string(k) + "|10.0.0.1|||||", "AA"});
        // Without any further call, the lines are on disk soon after they were found...
        for (int i = 0; i < 300 && ecriture.Reecritures() == 0; ++i) ::usleep(10000);
        EXPECT_EQ(LireIni(m_chemin, "salle", "Machine200", ""), "pc200|10.0.0.1|||AA||");
        // ... in one rewrite, not one per machine.
        EXPECT_EQ(ecriture.Reecritures(), 1u);
        std::string erreur;
        EXPECT_TRUE(ecriture.Vider(&erreur)) << erreur;
        // A machine deleted meanwhile stays deleted; an error stops the writes and is kept.
        ASSERT_TRUE(
            SauvegarderDossier(m_chemin, "salle", {LireLigneMachine("pc1|10.0.0.1||||||")}));
        ecriture.Ajouter({"salle", 2, "pc2|10.0.0.1|||||", "BB"});
        EXPECT_TRUE(ecriture.Vider(&erreur)) << erreur;
        EXPECT_EQ(ChargerDossier(m_chemin, "salle").size(), 1u);
        ::chmod(m_chemin.c_str(), 0444);
        ecriture.Ajouter({"salle", 1, "pc1|10.0.0.1||||||", "CC"});
        EXPECT_FALSE(ecriture.Vider(&erreur));
        EXPECT_TRUE(ecriture.Erreur().has_value());
        ::chmod(m_chemin.c_str(), 0644);
    }
    EXPECT_EQ(LireIni(m_chemin, "salle", "Machine1", ""), "pc1|10.0.0.1||||||");
}

TEST_F(Fichier, TheSettingsSectionIsNeverAFolder) {
    const std::string reglages = "[Config]\nLangue=Français\nListeDossiers=Salle|config|Atelier\n";
    Ecrire(reglages);
    EXPECT_TRUE(EstNomDossierReserve(" cOnFiG "));
    EXPECT_FALSE(EstNomDossierReserve("Configs"));
    EXPECT_EQ(ListerDossiers(m_chemin), (std::vector<std::string>{"Salle", "Atelier"}));
    std::string erreur;
    EXPECT_FALSE(SauvegarderDossier(m_chemin, "CONFIG", {}, &erreur));
    EXPECT_FALSE(erreur.empty());
    EXPECT_FALSE(SauvegarderDossier(m_chemin, "Config", {LireLigneMachine("pc|1.2.3.4||||||")}));
    EXPECT_FALSE(SupprimerDossier(m_chemin, "config", &erreur));
    EXPECT_EQ(LireDocumentIni(m_chemin).Serialize(), reglages);
    EXPECT_TRUE(SupprimerDossier(m_chemin, "Salle"));
}

TEST_F(Fichier, AFolderSaveKeepsWhatAnotherProgramChangedMeanwhile) {
    Ecrire(
        "[Salle]\nNbMachines=4\nMachine1=a|10.0.0.1||||||\nMachine2=b|10.0.0.2||||||\n"
        "Machine3=c|10.0.0.3||||||\nMachine4=d|10.0.0.4|||||| vieux\n");
    std::vector<LigneSauvee> lignes;
    for (const Machine& m : ChargerDossier(m_chemin, "Salle"))
        lignes.push_back({m, LigneMachine(m)});
    // Meanwhile another program moves d first with a new comment, changes a and b, deletes c.
    Ecrire(
        "[Salle]\nNbMachines=3\nMachine1=d|10.0.0.4|||||| neuf\nMachine2=a|10.0.0.1|||||| note\n"
        "Machine3=b|10.0.0.2|||AA-AA-AA-AA-AA-AA|||\n");
    // Here: a's MAC changed, a row added; b, c and d untouched.
    lignes[0].machine.adresseMAC = "BB-BB-BB-BB-BB-BB";
    lignes.push_back({LireLigneMachine("e|10.0.0.5||||||"), std::nullopt});
    std::vector<Machine> ecrites;
    std::string erreur;
    ASSERT_TRUE(SauvegarderDossierFusion(m_chemin, "Salle", lignes, &ecrites, &erreur)) << erreur;
    const std::vector<Machine> salle = ChargerDossier(m_chemin, "Salle");
    EXPECT_EQ(salle, ecrites);
    ASSERT_EQ(salle.size(), 4u);  // c stays deleted
    EXPECT_EQ(salle[0].adresseMAC, "BB-BB-BB-BB-BB-BB");
    EXPECT_EQ(salle[0].commentaire, " note");  // a field not changed here keeps the file's
    EXPECT_EQ(salle[1].adresseMAC, "AA-AA-AA-AA-AA-AA");
    EXPECT_EQ(salle[2].commentaire, " neuf");
    EXPECT_EQ(salle[3].nom, "e");
}

TEST_F(Fichier, StatusRefreshIntervalIsAbsentInOlderFilesAndKeptInBounds) {
    Ecrire("[Config]\nTempoPing=300\n");
    EXPECT_EQ(ReglagesFenetre::Lire(m_chemin, "", "", "").actualiserEtat, 0);
    for (const auto& [stocke, lu] :
         std::vector<std::pair<std::string, long long>>{{"30", 30},
                                                        {"-5", 0},
                                                        {"abc", 0},
                                                        {"99999999999999999999", 86400},
                                                        {"100000", 86400}}) {
        Ecrire("[Config]\nActualiserEtatMachines=" + stocke + "\n");
        EXPECT_EQ(ReglagesFenetre::Lire(m_chemin, "", "", "").actualiserEtat, lu) << stocke;
    }
    ReglagesFenetre f = ReglagesFenetre::Lire(m_chemin, "", "", "");
    f.actualiserEtat = 15;
    ASSERT_TRUE(SauverReglages(m_chemin, ReglagesDemarrage{}, f));
    EXPECT_EQ(LireIni(m_chemin, "Config", "ActualiserEtatMachines", ""), "15");
}
