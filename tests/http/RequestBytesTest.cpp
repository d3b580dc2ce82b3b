#include "InMemoryChannel.h"
#include "QtPrinting.h"
#include "http/HttpClient.h"

#include <gtest/gtest.h>

namespace {

const QByteArray Ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
const QByteArray CommonHeaders =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Accept-Encoding: identity\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Lumetta)\r\n";

// The request line of what was written on a connection.
QByteArray requestLine(const InMemoryChannel &channel, qsizetype connection)
{
    const QByteArray written = channel.written(connection);
    return written.left(written.indexOf("\r\n"));
}

} // namespace

TEST(RequestBytesTest, FirstGetCarriesExactlyHostAcceptEncodingAndAgent)
{
    InMemoryChannel channel(Ok);
    HttpClient client(channel);
    EXPECT_EQ(client.Get("http://gw.example/sync?app_key=1&x=y#frag"), "ok");
    EXPECT_EQ(channel.written(0),
              "GET /sync?app_key=1&x=y HTTP/1.1\r\nHost: gw.example\r\n" + CommonHeaders + "\r\n");
    ASSERT_EQ(channel.openings().size(), 1);
    EXPECT_EQ(channel.openings().at(0).host, "gw.example");
    EXPECT_EQ(channel.openings().at(0).port, 80);
    EXPECT_EQ(channel.openings().at(0).mode, ChannelMode::Plain);
}

TEST(RequestBytesTest, PostIsHttp10WithFormTypeAndLengthAndGetsAfterItKeepTheType)
{
    InMemoryChannel channel;
    channel.addConnection(Ok);
    channel.addConnection(Ok);
    channel.addConnection(Ok);
    HttpClient client(channel);
    client.Post("https://short.example/--", {"url=x:/y?z=1&w v"});
    EXPECT_EQ(channel.written(0), "POST /-- HTTP/1.0\r\n"
                                  "Content-Type: application/x-www-form-urlencoded\r\n"
                                  "Content-Length: 26\r\n"
                                  "Host: short.example\r\n" +
                                      CommonHeaders + "\r\nurl=x%3A%2Fy%3Fz%3D1%26w+v");
    EXPECT_EQ(channel.openings().at(0).port, 443);
    EXPECT_EQ(channel.openings().at(0).mode, ChannelMode::Tls);

    client.Get("http://gw.example:8080/a/b.json");
    EXPECT_EQ(channel.written(1), "GET /a/b.json HTTP/1.1\r\n"
                                  "Content-Type: application/x-www-form-urlencoded\r\n"
                                  "Host: gw.example:8080\r\n" +
                                      CommonHeaders + "\r\n");
    client.Post("https://short.example/--", {"url="});
    EXPECT_TRUE(channel.written(2).endsWith("Content-Length: 4\r\nHost: short.example\r\n" +
                                            CommonHeaders + "\r\nurl="));
}

TEST(RequestBytesTest, FailedPostStillRestoresHttp11ForTheNextGet)
{
    InMemoryChannel channel;
    channel.failNextOpen("Could not load SSL library.");
    channel.addConnection(Ok);
    HttpClient client(channel);
    try {
        client.Post("https://short.example/--", {"url=a"});
        FAIL() << "the open failure must reach the caller";
    } catch (const LumettaError &error) {
        EXPECT_EQ(error.message(), "Could not load SSL library.");
    }
    client.Get("http://gw.example/");
    EXPECT_EQ(requestLine(channel, 0), "GET / HTTP/1.1");
}

TEST(RequestBytesTest, TargetNeverCarriesRawControlSpaceOrNonAscii)
{
    InMemoryChannel channel;
    for (int i = 0; i < 4; ++i)
        channel.addConnection("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    HttpClient client(channel);
    client.Get(QString::fromUtf8("http://gw.example/find?q=кот &p=%41~|"));
    EXPECT_EQ(requestLine(channel, 0), "GET /find?q=%D0%BA%D0%BE%D1%82%20&p=%41~| HTTP/1.1");
    // A line break in the address can never start a header of its own.
    client.Get("http://gw.example/x?a=1\r\nX-Injected: 1");
    EXPECT_EQ(requestLine(channel, 1), "GET /x?a=1%0D%0AX-Injected:%201 HTTP/1.1");
    EXPECT_FALSE(channel.written(1).contains("\r\nX-Injected"));
    // A character outside the Basic Multilingual Plane is one character's UTF-8 bytes.
    client.Get(QString::fromUtf8("http://gw.example/\xF0\x9F\x98\x80"));
    EXPECT_EQ(requestLine(channel, 2), "GET /%F0%9F%98%80 HTTP/1.1");
    // Backslashes before the query are slashes; the ones in the query are kept.
    client.Get("http://gw.example\\a\\b.html?p=\\q");
    EXPECT_EQ(requestLine(channel, 3), "GET /a/b.html?p=\\q HTTP/1.1");
}

TEST(RequestBytesTest, FragmentAndUserInformationNeverReachTheWire)
{
    InMemoryChannel channel;
    for (int i = 0; i < 3; ++i)
        channel.addConnection("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    HttpClient client(channel);
    client.Get("http://user:secret@gw.example/page#part?x");
    EXPECT_EQ(channel.written(0).left(channel.written(0).indexOf("Accept:")),
              "GET /page HTTP/1.1\r\nHost: gw.example\r\n");
    EXPECT_FALSE(channel.written(0).contains("secret"));
    client.Get("http://[::1]:8080/v?q=1#frag");
    EXPECT_EQ(channel.written(1).left(channel.written(1).indexOf("Accept:")),
              "GET /v?q=1 HTTP/1.1\r\nHost: [::1]:8080\r\n");
    EXPECT_EQ(channel.openings().at(1).host, "::1");
    client.Get("https://gw.example:443");
    EXPECT_EQ(channel.written(2).left(channel.written(2).indexOf("Accept:")),
              "GET / HTTP/1.1\r\nHost: gw.example\r\n");
}

TEST(RequestBytesTest, UnknownSchemeWithoutPortFailsBeforeAnyConnection)
{
    InMemoryChannel channel(Ok);
    HttpClient client(channel);
    for (const char *url : {"ftp://host/file", "host/file", "gopher://host"}) {
        try {
            client.Get(url);
            ADD_FAILURE() << url;
        } catch (const LumettaError &error) {
            EXPECT_EQ(error.message(), "Unknown Protocol") << url;
        }
    }
    EXPECT_EQ(channel.connectionCount(), 0);
    // With a port the scheme does not matter; the connection is plain.
    EXPECT_EQ(client.Get("ftp://host:2121/file"), "ok");
    EXPECT_EQ(channel.openings().at(0).mode, ChannelMode::Plain);
    EXPECT_TRUE(channel.written(0).contains("\r\nHost: host:2121\r\n"));
}

TEST(RequestBytesTest, PortThatIsNoNumberFailsBeforeAnyConnection)
{
    InMemoryChannel channel(Ok);
    HttpClient client(channel);
    for (const char *url : {"http://h:abc/", "http://h:0/", "http://h:65536/", "http://h:-1/"}) {
        try {
            client.Get(url);
            ADD_FAILURE() << url;
        } catch (const LumettaError &error) {
            EXPECT_TRUE(error.message().startsWith("Invalid Port Number")) << url;
        }
    }
    EXPECT_EQ(channel.connectionCount(), 0);
    // An empty port is the scheme's default.
    EXPECT_EQ(client.Get("http://h:/"), "ok");
    EXPECT_EQ(channel.openings().at(0).port, 80);
}

TEST(RequestBytesTest, InternationalHostGoesOutInItsAsciiForm)
{
    InMemoryChannel channel(Ok);
    HttpClient client(channel);
    client.Get(QString::fromUtf8("http://пример.рф/"));
    EXPECT_TRUE(channel.written(0).contains("\r\nHost: xn--e1afmkfd.xn--p1ai\r\n"));
}
