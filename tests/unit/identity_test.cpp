// Tests of the terminal identity: adapter choice, address rules, volume serial fallback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "station/MacAddress.h"
#include "station/RootVolumeSerial.h"
#include "station/SysfsAdapterSource.h"
#include "station/TerminalIdentity.h"

namespace vaz {
namespace {

namespace fs = std::filesystem;

class FakeAdapters : public AdapterSource {
public:
    explicit FakeAdapters(std::vector<Adapter> list) : list_(std::move(list)) {}
    std::vector<Adapter> List() const override { return list_; }

private:
    std::vector<Adapter> list_;
};

class FakeVolume : public VolumeSerialSource {
public:
    explicit FakeVolume(std::optional<uint32_t> serial) : serial_(serial) {}
    std::optional<uint32_t> Serial() const override { return serial_; }

private:
    std::optional<uint32_t> serial_;
};

Adapter Nic(int index, std::vector<uint8_t> address) {
    Adapter a;
    a.Name = "eth" + std::to_string(index);
    a.Index = index;
    a.AddrAssignType = 0;
    a.HasDevice = true;
    a.Address = std::move(address);
    return a;
}

Adapter Loopback(int index) {
    Adapter a = Nic(index, {0, 0, 0, 0, 0, 1});
    a.Loopback = true;
    return a;
}

Adapter RandomAddress(int index) { // ifb, veth: the kernel draws the address at every boot
    Adapter a = Nic(index, {0x86, 0x05, 0x78, 0x8F, 0x1C, 0xFA});
    a.AddrAssignType = 1;
    return a;
}

Adapter NoDevice(int index) { // a bridge or tun: no hardware behind it
    Adapter a = Nic(index, {0x02, 0x42, 0xAC, 0x11, 0x00, 0x02});
    a.HasDevice = false;
    return a;
}

const std::vector<uint8_t> kMac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const std::vector<uint8_t> kOther = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x01};
const std::vector<uint8_t> kPlaceholder = {0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
const std::vector<uint8_t> kZero = {0, 0, 0, 0, 0, 0};

TEST(SerialNum, FormsTheTerminalId) {
    const struct {
        const char* name;
        std::vector<Adapter> adapters;
        std::optional<uint32_t> volume;
        const char* letter;
        const char* expected;
    } cases[] = {
        {"adapter address and letter", {Nic(2, kMac)}, 0x1234ABCD, "1", "001A2B3C4D5E1"},
        {"adapter address, no letter", {Nic(2, kMac)}, std::nullopt, "", "001A2B3C4D5E"},
        {"only the first character of the letter", {Nic(2, kMac)}, std::nullopt, "AB", "001A2B3C4D5EA"},
        {"placeholder address: volume", {Nic(2, kPlaceholder)}, 0x1234ABCD, "1", "1234ABCD1"},
        {"all-zero address: volume", {Nic(2, kZero)}, 0x1234ABCD, "1", "1234ABCD1"},
        {"placeholder on adapter 0 wins over adapter 1",
         {Nic(2, kPlaceholder), Nic(3, kOther)},
         0x1234ABCD,
         "1",
         "1234ABCD1"},
        {"no adapter: volume", {}, 0x1234ABCD, "1", "1234ABCD1"},
        {"volume serial keeps leading zeros", {}, 0xAB, "2", "000000AB2"},
        {"volume serial, no letter", {}, 0x1234ABCD, "", "1234ABCD"},
        {"nothing at all", {}, std::nullopt, "1", ""},
        {"placeholder and no volume", {Nic(2, kPlaceholder)}, std::nullopt, "1", ""},
        {"loopback skipped", {Loopback(1), Nic(2, kMac)}, std::nullopt, "1", "001A2B3C4D5E1"},
        {"random address skipped", {RandomAddress(1), Nic(5, kMac)}, std::nullopt, "1", "001A2B3C4D5E1"},
        {"software interface skipped", {NoDevice(1), Nic(5, kMac)}, std::nullopt, "1", "001A2B3C4D5E1"},
        {"unknown assign type skipped",
         {[] {
              Adapter a = Nic(1, kOther);
              a.AddrAssignType = -1;
              return a;
          }(),
          Nic(5, kMac)},
         std::nullopt,
         "1",
         "001A2B3C4D5E1"},
        {"long address skipped",
         {Nic(1, std::vector<uint8_t>(20, 0x80)), Nic(5, kMac)},
         std::nullopt,
         "1",
         "001A2B3C4D5E1"},
        {"only virtual ones: volume",
         {Loopback(1), RandomAddress(2), NoDevice(3)},
         0x1234ABCD,
         "1",
         "1234ABCD1"},
        {"interface index order, not list order",
         {Nic(7, kOther), Nic(3, kMac)},
         std::nullopt,
         "",
         "001A2B3C4D5E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SerialNum(FakeAdapters(c.adapters), FakeVolume(c.volume), c.letter), c.expected);
    }
}

TEST(MacAddress, CountsAndNumbersUsableAdapters) {
    const FakeAdapters source({RandomAddress(1), Nic(9, kOther), Loopback(2), Nic(4, kMac), NoDevice(3)});
    EXPECT_EQ(AdapterCount(source), 2);
    EXPECT_EQ(AdapterMac(source, 0), "001A2B3C4D5E");
    EXPECT_EQ(AdapterMac(source, 1), "AABBCCDDEE01");
    EXPECT_EQ(AdapterMac(source, 2), "");
    EXPECT_EQ(AdapterMac(source, -1), "");
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vazidentXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Put(const fs::path& path, const std::string& bytes) const {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path dir_;
};

using SysfsAdapters = TempDir;

TEST_F(SysfsAdapters, ReadsEachInterfaceFromItsAttributes) {
    struct Iface {
        const char* name;
        const char* ifindex;
        const char* flags;
        const char* type;
        const char* assign; // nullptr: the file is absent
        bool device;
        const char* address;
    };
    const Iface ifaces[] = {
        {"lo", "1", "0x9", "772", "0", false, "00:00:00:00:00:00"},
        {"ifb0", "2", "0x82", "1", "1", false, "86:05:78:8f:1c:fa"},
        {"eth1", "6", "0x1003", "1", "0", true, "aa:bb:cc:dd:ee:01"},
        {"eth0", "4", "0x1003", "1", "0", true, "02:fc:00:00:00:01"},
        {"lo2", "3", "0x9", "1", "0", true, "00:00:00:00:00:02"}, // loopback by its flags alone
        {"wlan0", "5", "0x1003", "1", nullptr, true, "02:fc:00:00:00:05"},
        {"bad", "7", "0x1003", "1", "0", true, "zz:fc:00:00:00:07"},
        {"short", "8", "0x1003", "1", "0", true, "02:fc:00:00:00:"},
    };
    for (const auto& i : ifaces) {
        const fs::path d = dir_ / i.name;
        Put(d / "ifindex", std::string(i.ifindex) + "\n");
        Put(d / "flags", std::string(i.flags) + "\n");
        Put(d / "type", std::string(i.type) + "\n");
        if (i.assign) Put(d / "addr_assign_type", std::string(i.assign) + "\n");
        if (i.device) fs::create_directory(d / "device");
        Put(d / "address", std::string(i.address) + "\n");
    }
    const SysfsAdapterSource source(dir_.string());
    std::map<std::string, Adapter> byName;
    for (auto& a : source.List())
        byName[a.Name] = a;
    ASSERT_EQ(byName.size(), std::size(ifaces));
    EXPECT_TRUE(byName["lo"].Loopback);
    EXPECT_TRUE(byName["lo2"].Loopback);
    EXPECT_FALSE(byName["eth0"].Loopback);
    EXPECT_EQ(byName["eth0"].Index, 4);
    EXPECT_TRUE(byName["eth0"].HasDevice);
    EXPECT_FALSE(byName["ifb0"].HasDevice);
    EXPECT_EQ(byName["ifb0"].AddrAssignType, 1);
    EXPECT_EQ(byName["wlan0"].AddrAssignType, -1);
    EXPECT_EQ(byName["eth0"].Address, (std::vector<uint8_t>{0x02, 0xFC, 0, 0, 0, 1}));
    EXPECT_TRUE(byName["bad"].Address.empty());
    EXPECT_TRUE(byName["short"].Address.empty());
    EXPECT_EQ(AdapterCount(source), 2);
    EXPECT_EQ(AdapterMac(source, 0), "02FC00000001");
    EXPECT_EQ(AdapterMac(source, 1), "AABBCCDDEE01");
}

TEST_F(SysfsAdapters, MissingDirectoryListsNothing) {
    EXPECT_TRUE(SysfsAdapterSource((dir_ / "none").string()).List().empty());
}

TEST(RootMount, FindsTheVisibleRootInMountinfo) {
    const struct {
        const char* name;
        const char* text;
        std::optional<std::string> device; // "major:minor source"
    } cases[] = {
        {"plain", "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n22 28 0:21 / /proc rw - proc proc rw\n",
         "254:0 /dev/vda"},
        {"optional fields",
         "25 1 8:2 / / rw,relatime shared:1 master:2 - ext4 /dev/sda2 rw,errors=remount-ro\n",
         "8:2 /dev/sda2"},
        {"last mount at / wins", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:40 / / rw - overlay overlay rw\n",
         "0:40 overlay"},
        {"escaped source", "1 0 8:3 / / rw - ext4 /dev/disk\\040x rw\n", "8:3 /dev/disk x"},
        {"escaped blank mount point is not /", "1 0 8:3 / /\\040 rw - ext4 /dev/sda3 rw\n", std::nullopt},
        {"malformed device", "1 0 8x3 / / rw - ext4 /dev/sda3 rw\n", std::nullopt},
        {"no root line", "22 28 0:21 / /proc rw - proc proc rw\n", std::nullopt},
        {"truncated line", "1 0 8:3 / /", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = RootVolumeSerial::ParseRootMount(c.text);
        ASSERT_EQ(root.has_value(), c.device.has_value());
        if (root) {
            EXPECT_EQ(std::to_string(root->Major) + ":" + std::to_string(root->Minor) + " " + root->Source,
                      *c.device);
        }
    }
}

TEST(RootMount, SerialIsTheFirst32BitsOfTheUuid) {
    const struct {
        const char* uuid;
        std::optional<uint32_t> serial;
    } cases[] = {
        {"3d1219c7-c4c5-404a-aa1f-6d2a48adfda4", 0x3D1219C7},
        {"1234-ABCD", 0x1234ABCD},
        {"00000000-0000-0000-0000-000000000001", 0},
        {"00000000-0000-0000-0000-000000000000", std::nullopt},
        {"12-34", std::nullopt},
        {"3d1219c7-zzzz", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uuid);
        EXPECT_EQ(RootVolumeSerial::SerialFromUuid(c.uuid), c.serial);
    }
}

using RootVolume = TempDir;

// An ext4 superblock with the given UUID, or with a wrong magic number.
std::string ExtImage(const std::vector<uint8_t>& uuid, bool goodMagic = true) {
    std::string image(4096, '\0');
    image[1024 + 0x38] = goodMagic ? '\x53' : '\x00';
    image[1024 + 0x39] = goodMagic ? '\xEF' : '\x00';
    for (size_t i = 0; i < uuid.size(); ++i)
        image[1024 + 0x68 + i] = static_cast<char>(uuid[i]);
    return image;
}

TEST_F(RootVolume, TakesTheFirstSourceThatAnswers) {
    const std::vector<uint8_t> uuid = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const char* const kMachineId = "0123456789abcdef0123456789abcdef\n";
    const struct {
        const char* name;
        bool mountinfo;
        bool sourceIsDisk; // else the kernel's "/dev/root", which names no file
        bool byUuidLink;   // a by-uuid link to the disk
        bool blockNode;    // the device's node in the block directory
        bool goodMagic;
        const char* machineId;
        std::optional<uint32_t> expected;
    } cases[] = {
        {"by-uuid link to the source", true, true, true, false, true, kMachineId, 0x1234ABCD},
        {"ext superblock of the node", true, false, false, true, true, kMachineId, 0xDEADBEEF},
        {"ext superblock of the source", true, true, false, false, true, kMachineId, 0xDEADBEEF},
        {"link not to the root: superblock", true, false, true, true, true, kMachineId, 0xDEADBEEF},
        {"not ext: machine id", true, true, false, true, false, kMachineId, 0x01234567},
        {"no mountinfo: machine id", false, true, true, true, true, kMachineId, 0x01234567},
        {"malformed machine id", true, false, false, false, true, "not-an-id\n", std::nullopt},
        {"nothing", false, false, false, false, true, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const RootVolumePaths paths{(dir_ / "mountinfo").string(), (dir_ / "by-uuid").string(),
                                    (dir_ / "block").string(), (dir_ / "machine-id").string()};
        const fs::path disk = dir_ / "disk";
        Put(disk, ExtImage(uuid, c.goodMagic));
        Put(dir_ / "otherdisk", "");
        fs::create_directories(paths.ByUuidDir);
        fs::create_symlink(dir_ / "otherdisk",
                           fs::path(paths.ByUuidDir) / "99999999-0000-4000-8000-000000000000");
        if (c.mountinfo)
            Put(paths.MountInfo,
                "1 0 7:3 / / rw - ext4 " + (c.sourceIsDisk ? disk.string() : "/dev/root") + " rw\n");
        if (c.byUuidLink)
            fs::create_symlink(disk, fs::path(paths.ByUuidDir) / "1234abcd-0000-4000-8000-000000000000");
        if (c.blockNode) Put(fs::path(paths.DevBlockDir) / "7:3", ExtImage(uuid, c.goodMagic));
        if (c.machineId) Put(paths.MachineId, c.machineId);
        EXPECT_EQ(RootVolumeSerial(paths).Serial(), c.expected);
    }
}

} // namespace
} // namespace vaz
