// Connection strings, configuration files and the checks across relays.
#include <gtest/gtest.h>

#include "RelayConfig.h"

using namespace relvo7::exporter;

namespace {

struct GoodCase {
    const char* text;
    LineSpec::Kind kind;
    const char* key;
    int address;
    const char* lineText; // serial only
};

TEST(RelayConfig, ConnectionStringsNameLineAndAddress) {
    const GoodCase cases[] = {
        {"tcp:192.168.1.50", LineSpec::Kind::Tcp, "tcp:192.168.1.50:502", 1, ""},
        {"tcp:192.168.1.50:1502@7", LineSpec::Kind::Tcp, "tcp:192.168.1.50:1502", 7, ""},
        {"tcp:gateway.plant.local@247", LineSpec::Kind::Tcp, "tcp:gateway.plant.local:502", 247, ""},
        {"serial:ttyUSB0", LineSpec::Kind::Serial, "serial:/dev/ttyUSB0", 1, "9600 8N2"},
        {"serial:/dev/pts/4@3", LineSpec::Kind::Serial, "serial:/dev/pts/4", 3, "9600 8N2"},
        {"serial:ttyS1,baud=19200,parity=even,stop=1@12", LineSpec::Kind::Serial, "serial:/dev/ttyS1", 12, "19200 8E1"},
        {"serial:ttyS1,parity=O@2", LineSpec::Kind::Serial, "serial:/dev/ttyS1", 2, "9600 8O2"},
        {"serial:ttyS1,rs485@4", LineSpec::Kind::Serial, "serial:/dev/ttyS1", 4, "9600 8N2 RS-485"},
        {"serial:/dev/ttyAMA0,baud=19200,rs485", LineSpec::Kind::Serial, "serial:/dev/ttyAMA0", 1, "19200 8N2 RS-485"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const RelaySpec r = parseConnection(c.text);
        EXPECT_EQ(r.line.kind, c.kind);
        EXPECT_EQ(r.line.key(), c.key);
        EXPECT_EQ(r.address, c.address);
        if (c.kind == LineSpec::Kind::Serial) {
            EXPECT_EQ(r.line.lineText(), c.lineText);
        }
    }
}

TEST(RelayConfig, BadConnectionStringsSayWhatIsWrong) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "tcp: or serial:"},
        {"udp:1.2.3.4", "tcp: or serial:"},
        {"tcp:", "needs a host"},
        {"tcp::502", "needs a host"},
        {"tcp:1.2.3.4:0", "port"},
        {"tcp:1.2.3.4:65536", "port"},
        {"tcp:1.2.3.4:66038", "port must be a number from 1 to 65535, not '66038'"}, // 65536 + 502: never taken as 502
        {"tcp:1.2.3.4:4294967798", "port must be a number from 1 to 65535"},
        {"tcp:1.2.3.4:50x", "port"},
        {"tcp:1.2.3.4@0", "device address"},
        {"tcp:1.2.3.4@248", "device address"},
        {"tcp:1.2.3.4@", "device address"},
        {"serial:", "needs a device"},
        {"serial:@2", "needs a device"},
        {"serial:ttyS0,baud=9601", "baud must be"},
        {"serial:ttyS0,parity=mark", "parity must be"},
        {"serial:ttyS0,stop=3", "stop"},
        {"serial:ttyS0,speed=9600", "unknown serial option"},
        {"serial:ttyS0,baud", "NAME=VALUE"},
        {"serial:ttyS0,rs232", "NAME=VALUE"},
        {"serial:ttyS0,rs485=1", "unknown serial option"},
        {"tcp:1.2.3.4 @2", "spaces"},
        {"tcp:plant\xFFhost", "UTF-8"},           // one stray byte would spoil every label of the page
        {"serial:/dev/tty\xC3", "UTF-8"},         // a sequence cut short
        {"serial:/dev/\xC0\xAFtty", "UTF-8"},     // an overlong '/'
        {"tcp:\xED\xA0\x80", "UTF-8"},           // a surrogate
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        try {
            parseConnection(text);
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

TEST(RelayConfig, RelayNamesAreLabelSafe) {
    EXPECT_EQ(parseRelay("pump-3.north_A = tcp:10.0.0.5@2").name, "pump-3.north_A");
    for (const char* bad : {"=tcp:10.0.0.5", "pump 3=tcp:10.0.0.5", "pump\"3=tcp:10.0.0.5", "tcp:10.0.0.5",
                            "pompa_ż=tcp:10.0.0.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseRelay(bad), ConfigError);
    }
}

TEST(RelayConfig, ConfigFileSkipsCommentsAndNamesTheBadLine) {
    const auto relays = parseConfigText("# plant A\n\n  fan1 = tcp:10.0.0.5\r\npump=serial:ttyUSB0@2\n   # end\n");
    ASSERT_EQ(relays.size(), 2u);
    EXPECT_EQ(relays[0].name, "fan1");
    EXPECT_EQ(relays[1].line.key(), "serial:/dev/ttyUSB0");
    EXPECT_EQ(relays[1].address, 2);

    try {
        parseConfigText("a=tcp:10.0.0.5\n\nb=tcp:10.0.0.6@300\n");
        ADD_FAILURE() << "accepted";
    } catch (const ConfigError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("line 3: ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(parseConfigText("").empty());
    EXPECT_THROW(parseConfigText(std::string("a=tcp:10.0.0.5\0x", 16)), ConfigError); // NUL in a line
}

TEST(RelayConfig, RelaysThatCannotWorkTogetherAreRefused) {
    auto relays = [](const std::vector<const char*>& lines) {
        std::vector<RelaySpec> out;
        for (const char* l : lines) out.push_back(parseRelay(l));
        return out;
    };
    EXPECT_NO_THROW(checkRelays(relays({"a=serial:ttyS0@1", "b=serial:/dev/ttyS0@2", "c=tcp:10.0.0.5@1",
                                        "d=tcp:10.0.0.5@2", "e=tcp:10.0.0.5:1502@1"})));
    const std::pair<std::vector<const char*>, const char*> bad[] = {
        {{}, "no relay"},
        {{"a=tcp:10.0.0.5@1", "a=tcp:10.0.0.6@1"}, "used twice"},
        {{"a=serial:ttyS0@4", "b=serial:/dev/ttyS0@4"}, "is taken"},
        {{"a=tcp:10.0.0.5", "b=tcp:10.0.0.5:502@1"}, "is taken"},
        {{"a=serial:ttyS0,baud=19200@1", "b=serial:ttyS0@2"}, "one line has one speed"},
    };
    for (const auto& [lines, reason] : bad) {
        SCOPED_TRACE(reason);
        try {
            checkRelays(relays(lines));
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

TEST(RelayConfig, ListenAddressIsLoopbackUnlessAHostIsGiven) {
    EXPECT_EQ(parseListen("9100").host, "127.0.0.1");
    EXPECT_EQ(parseListen("9100").port, 9100);
    EXPECT_EQ(parseListen("0.0.0.0:9200").host, "0.0.0.0");
    EXPECT_EQ(parseListen("127.0.0.1:0").port, 0);
    EXPECT_EQ(parseListen("[::1]:9300").host, "::1");
    EXPECT_EQ(parseListen("[::1]:9300").port, 9300);
    EXPECT_EQ(parseListen("[::]:0").host, "::");
    for (const char* bad : {"", ":9100", "host:", "host:70000", "host:x", "::1:9100", "[::1]", "[]:9100", "[::1]9100"})
        EXPECT_THROW(parseListen(bad), ConfigError) << bad;
}

TEST(RelayConfig, UTF8NamesOfDevicesAreKept) {
    EXPECT_EQ(parseConnection("serial:/dev/serial/by-id/usb-Zażółć_485").line.device, "/dev/serial/by-id/usb-Zażółć_485");
    try {
        parseConfigText("a=tcp:10.0.0.1\n# comment\nb=tcp:host\xFF\n");
        ADD_FAILURE() << "accepted";
    } catch (const ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("line 3: "), std::string::npos) << e.what();
    }
}

} // namespace
