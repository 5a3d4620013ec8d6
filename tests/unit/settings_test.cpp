// Tests of the settings keys, their defaults and the screen colour table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "station/Settings.h"

namespace vaz {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vazsettingsXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / kProfileName).string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string path_;
};

TEST_F(SettingsTest, EmptyFileGivesTheDefaults) {
    std::ofstream(path_).close();
    const ProfileFile ini(path_);
    const StartupSettings s = ReadStartupSettings(ini);
    EXPECT_EQ(s.LogoBmp, "kvlogo.bmp");
    EXPECT_EQ(s.LogoAltura, 292);
    EXPECT_EQ(s.LogoLargura, 325);
    EXPECT_EQ(s.LogoLinha, 45);
    EXPECT_EQ(s.LogoColuna, 160);
    EXPECT_EQ(s.CorTela, 7);
    const ConnectionSettings c = ReadConnectionSettings(ini);
    EXPECT_EQ(c.Porta, 600);
    EXPECT_EQ(c.Timeout, 10);
    EXPECT_EQ(c.Host, "");
    EXPECT_EQ(c.Identificacao, "");
    EXPECT_EQ(c.Impressora, "");
    EXPECT_EQ(c.Copia, "1");
    EXPECT_FALSE(c.TeclaEsc);
    EXPECT_FALSE(c.TeclaMais);
    EXPECT_FALSE(c.TLS);
    EXPECT_EQ(c.TLSArquivoCA, "");
}

// Distinct values for every key, so a key read into the wrong field shows.
TEST_F(SettingsTest, EveryKeyLandsInItsOwnField) {
    std::ofstream(path_, std::ios::binary) << "[PARAMETROS]\r\n"
                                              "Host=10.1.2.3\r\nIdentificacao=Loja\r\nPorta=601\r\n"
                                              "Timeout=30\r\nCopia=\r\nTeclaEsc=1\r\nTeclaMais=0\r\n"
                                              "LogoBmp=X.BMP\r\nLogoLinha=1\r\nLogoColuna=2\r\n"
                                              "LogoAltura=3\r\nLogoLargura=4\r\nCorTela=8\r\n"
                                              "Impressora=HP Laser\r\nTLS=1\r\n"
                                              "TLSArquivoCA=ca/empresa.pem\r\n";
    const ProfileFile ini(path_);
    const StartupSettings s = ReadStartupSettings(ini);
    EXPECT_EQ(s.LogoBmp, "X.BMP");
    EXPECT_EQ(s.LogoLinha, 1);
    EXPECT_EQ(s.LogoColuna, 2);
    EXPECT_EQ(s.LogoAltura, 3);
    EXPECT_EQ(s.LogoLargura, 4);
    EXPECT_EQ(s.CorTela, 8);
    const ConnectionSettings c = ReadConnectionSettings(ini);
    EXPECT_EQ(c.Host, "10.1.2.3");
    EXPECT_EQ(c.Identificacao, "Loja");
    EXPECT_EQ(c.Porta, 601);
    EXPECT_EQ(c.Timeout, 30);
    EXPECT_EQ(c.Copia, "");
    EXPECT_TRUE(c.TeclaEsc);
    EXPECT_FALSE(c.TeclaMais);
    EXPECT_EQ(c.Impressora, "HP Laser");
    EXPECT_TRUE(c.TLS);
    EXPECT_EQ(c.TLSArquivoCA, "ca/empresa.pem");
}

TEST(ColourTable, IndexGivesColourAndName) {
    const struct {
        int index;
        std::optional<uint32_t> rgb;
        const char* name;
    } cases[] = {
        {0, 0x000000, "Preto"},    {1, 0xFFFFFF, "Branco"},   {2, 0x008000, "Verde"},
        {3, 0x800000, "Marrom"},   {4, 0x808000, "Oliva"},    {5, 0x0000FF, "Azul"},
        {6, 0xFF0000, "Vermelho"}, {7, 0x008080, "Petroleo"}, {8, 0xFFFF00, "Amarelo"},
        {-1, std::nullopt, ""},    {9, std::nullopt, ""},     {12, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ColourForIndex(c.index), c.rgb);
        if (c.rgb) {
            EXPECT_STREQ(kColourTable[static_cast<size_t>(c.index)].Name, c.name);
        }
    }
}

} // namespace
} // namespace vaz
