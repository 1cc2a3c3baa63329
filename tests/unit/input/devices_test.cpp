// Touch key map, card reader and key waits on the emulated input queue, and the control socket
// that feeds them.
#include <gtest/gtest.h>

#include <sdk.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/terminal.h"
#include "display/screen.h"
#include "headless/control.h"
#include "input/events.h"
#include "terminal_root.h"

namespace in = termsdk::input;

namespace {

class Devices : public ::testing::Test {
 protected:
  // Each test starts from a fresh terminal root and an emptied input queue, so a touch, swipe or
  // key pushed by one test is never read by the next.
  void SetUp() override {
    paytest::terminalRoot();
    in::clearAll();
  }
};

TEST_F(Devices, TouchesBecomeTheKeyCodesOfTheirRectangles) {
  ASSERT_EQ(sdkTsOpen(), SDK_OK);
  // The key map is freed first, so only the rectangles added below decide the key codes.
  sdkTsFreeKeyMap();
  // The idle corner and the six menu rows.
  SdkTsRect corner{260, 180, 319, 239};
  // The rectangle's corners count as inside it: the cases expect both (260,180) and (319,239) to
  // give SDK_KEY_F1.
  ASSERT_EQ(sdkTsAddKeyMap(&corner, SDK_KEY_F1), SDK_OK);
  for (int k = 1; k <= 6; ++k) {
    // Row k spans y from 33k to 33k+32, so row 1 covers 33..65 and row 6 covers 198..230. That
    // leaves y=231 below every row, y=10 above them, and x=2 left of their x=5 edge.
    SdkTsRect row{5, 33 * k, 319, 33 * k + 32};
    ASSERT_EQ(sdkTsAddKeyMap(&row, '0' + k), SDK_OK);
  }
  struct Case {
    int x, y, code;
  } cases[] = {{300, 220, SDK_KEY_F1}, {260, 180, SDK_KEY_F1}, {319, 239, SDK_KEY_F1},
               {100, 40, '1'}, {5, 198, '6'}, {100, 231, SDK_EQU}, {2, 40, SDK_EQU},
               {100, 10, SDK_EQU}};
  // Each touch is pushed and read at once. A touch outside every rectangle gives SDK_EQU and does
  // not wait for another touch.
  for (const Case& c : cases) {
    in::push(in::Event::touch(c.x, c.y));
    EXPECT_EQ(sdkTsGetKeyValue(), c.code) << c.x << "," << c.y;
  }
  EXPECT_EQ(sdkTsGetKeyValue(), SDK_EQU);  // nothing waiting

  in::push(in::Event::touch(300, 220));
  // A flush drops the touch still waiting, so the next read finds nothing.
  sdkTsFlush();
  EXPECT_EQ(sdkTsGetKeyValue(), SDK_EQU);
  in::push(in::Event::touch(300, 220));
  // Freeing the map after a touch was pushed leaves that touch with no rectangle, so it reads as
  // SDK_EQU.
  sdkTsFreeKeyMap();
  EXPECT_EQ(sdkTsGetKeyValue(), SDK_EQU);
  sdkTsClose();
  // Once the touch screen is closed, reading gives SDK_ERR instead of SDK_EQU.
  EXPECT_EQ(sdkTsGetKeyValue(), SDK_ERR);
  EXPECT_EQ(sdkTsAddKeyMap(nullptr, 1), SDK_PARA_ERR);
}

TEST_F(Devices, ReaderReturnsTheSwipedTrack) {
  SdkIccParam param{};
  param.cardMode = SDK_ICC_MAG_CARD;
  SdkMagData data;
  // Before sdkIccOpenMag the reader answers SDK_ERR. Once it is open with nothing swiped, it
  // answers SDK_ICC_NOCARD.
  EXPECT_EQ(sdkIccGetMagData(&param, &data), SDK_ERR);  // closed
  ASSERT_EQ(sdkIccOpenMag(), SDK_OK);
  EXPECT_EQ(sdkIccGetMagData(&param, &data), SDK_ICC_NOCARD);

  in::push(in::Event::swipe("5555555555554444=25121010000012300000"));
  ASSERT_EQ(sdkIccGetMagData(&param, &data), SDK_OK);
  EXPECT_EQ(std::string(data.track2, data.track2Len), "5555555555554444=25121010000012300000");
  // The PAN is the part of track 2 before the '='.
  EXPECT_EQ(std::string(data.pan, data.panLen), "5555555555554444");

  in::push(in::Event::swipe("", false));
  // A swipe built with false as its second argument is reported as SDK_ICC_READ_ERR.
  EXPECT_EQ(sdkIccGetMagData(&param, &data), SDK_ICC_READ_ERR);

  in::push(in::Event::swipe(std::string(60, '4')));  // longer than a track 2 can be
  ASSERT_EQ(sdkIccGetMagData(&param, &data), SDK_OK);
  // A 60-digit swipe with no separator is cut to 40 characters of track 2, and its PAN to 19.
  EXPECT_EQ(data.track2Len, 40);
  EXPECT_EQ(data.panLen, 19);

  param.cardMode = 1;
  // A card mode of 1 and a null parameter block are both refused with SDK_PARA_ERR.
  EXPECT_EQ(sdkIccGetMagData(&param, &data), SDK_PARA_ERR);
  EXPECT_EQ(sdkIccGetMagData(nullptr, &data), SDK_PARA_ERR);
  sdkIccCloseMag();
}

TEST_F(Devices, KeyWaitHonoursMaskFlushAndTimeOut) {
  in::push(in::Event::key(SDK_KEY_UP));
  in::push(in::Event::key('5'));
  // Only Enter and Cancel wanted: the arrow is dropped, digits always pass.
  EXPECT_EQ(sdkKbWaitKey((1u << SDK_KEY_ENTER) | (1u << SDK_KEY_ESC), 0), '5');
  in::push(in::Event::key(SDK_KEY_ENTER));
  sdkKbKeyFlush();
  // The Enter key was flushed, so the 500 ms wait ends with 0, meaning no key arrived.
  EXPECT_EQ(sdkKbWaitKey(SDK_KEY_ALL_MASK, 500), 0);
  // A key pushed by another thread wakes a waiting reader.
  std::thread pusher([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    in::push(in::Event::key(SDK_KEY_F1));
  });
  // The long time-out is never reached: the wait returns as soon as the other thread pushes F1,
  // about 20 ms later.
  EXPECT_EQ(sdkKbWaitKey(SDK_KEY_ALL_MASK, 600000), SDK_KEY_F1);
  pusher.join();
  // Scripted keys survive a flush and come one per wait.
  in::setScript({in::Event::key('1'), in::Event::key('2')});
  // Scripted keys are not removed by a flush, unlike pushed ones.
  sdkKbKeyFlush();
  EXPECT_EQ(sdkKbWaitKey(SDK_KEY_ALL_MASK, 0), '1');
  EXPECT_EQ(sdkKbWaitKey(SDK_KEY_ALL_MASK, 0), '2');
  // Once the script is used up, a wait with time-out 0 returns 0.
  EXPECT_EQ(sdkKbWaitKey(SDK_KEY_ALL_MASK, 0), 0);
}

TEST_F(Devices, ControlSocketRoundTrip) {
  const std::string sock = paytest::rootPath("test-control.sock");
  ASSERT_TRUE(termsdk::control::startServer(sock));
  // Each command is sent as one line and its JSON answer is returned. A failed send fails the test
  // and shows the error text.
  auto send = [&](const std::string& line) {
    std::string answer, error;
    EXPECT_TRUE(termsdk::control::sendCommand(sock, line, &answer, &error)) << error;
    return answer;
  };
  // The display is reset so that the screen answer holds only the two rows written here.
  termsdk::display::reset();
  sdkDispFillRowRam(0, "Main Menu", SDK_DISP_CENTER);
  sdkDispFillRowRam(2, "2. Supervisor", SDK_DISP_LABEL);

  // An application reading keys the way the idle loop does: a key, some work, a flush, a wait.
  std::vector<int> read;
  std::thread app([&read] {
    while (read.size() < 4) {
      // The 100 ms wait keeps the loop polling; a result of 0 means no key yet.
      int key = sdkKbWaitKey(SDK_KEY_ALL_MASK, 100);
      if (!key) continue;
      read.push_back(key);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));  // draws the next screen
      // The flush after the simulated drawing would drop any key that arrived too early. The
      // answers below show that the socket waits for each key to be taken first.
      sdkKbKeyFlush();
    }
  });
  // Each key answers once the application took it and waits again, so none meets the flush.
  EXPECT_EQ(send("key ENTER"), "{\"ok\":true,\"key\":1,\"settled\":\"taken\"}");
  // "type" sends each digit as its own key, and the answer counts them: three for "907".
  EXPECT_EQ(send("type 907"), "{\"ok\":true,\"keys\":3}");
  app.join();
  EXPECT_EQ(read, (std::vector<int>{SDK_KEY_ENTER, '9', '0', '7'}));
  // Nobody reading: the answer comes after the settle time, saying the key still waits.
  EXPECT_EQ(send("key 5"), "{\"ok\":true,\"key\":53,\"settled\":\"pending\"}");
  sdkKbKeyFlush();

  std::string screen = send("screen");
  EXPECT_NE(screen.find("\"title\":\"Main Menu\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("\"text\":\"2. Supervisor\",\"mode\":7"), std::string::npos) << screen;
  // A "wait" command takes a pattern and a time-out in milliseconds. The check rfind(..., 0) == 0
  // asks only that the answer start with the ok prefix.
  EXPECT_EQ(send("wait Super.* 1000").rfind("{\"ok\":true", 0), 0u);
  // A row written later is found by a wait already running.
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sdkDispFillRowRam(3, "3. Support", SDK_DISP_LABEL);
  });
  // The backslash makes the dot in the pattern match a literal dot.
  EXPECT_EQ(send("wait 3\\. Sup 5000").rfind("{\"ok\":true", 0), 0u);
  later.join();

  struct Refused {
    const char* line;
    const char* why;
  } refused[] = {{"dance", "unknown command"}, {"key F9", "unknown key"},
                 {"type 12a", "digits only"},  {"touch 400 10", "outside"},
                 {"wait Nowhere 30", "no match"}, {"wait ([ 30", "bad pattern"},
                 {"clock 20251399000000", "not a valid"}, {"device nothing 1", "unknown device"},
                 {"", "empty"}};
  for (const Refused& r : refused) {
    std::string answer = send(r.line);
    // Every refused command answers with ok false and an error text. The error must contain the
    // expected reason fragment.
    EXPECT_EQ(answer.rfind("{\"ok\":false,\"error\":\"", 0), 0u) << r.line << " -> " << answer;
    EXPECT_NE(answer.find(r.why), std::string::npos) << r.line << " -> " << answer;
  }

  EXPECT_EQ(send("touch 300 220"), "{\"ok\":true}");
  int x = 0, y = 0;
  ASSERT_TRUE(in::takeTouch(&x, &y));
  // Both coordinates are folded into one number for a single comparison: 300*1000+220 = 300220.
  EXPECT_EQ(x * 1000 + y, 300220);
  EXPECT_EQ(send("swipe 6037991234567893=2512"), "{\"ok\":true}");
  in::Event swipe;
  ASSERT_TRUE(in::takeSwipe(&swipe));
  EXPECT_EQ(swipe.track2, "6037991234567893=2512");

  EXPECT_EQ(send("device paper 0").rfind("{\"ok\":true", 0), 0u);
  EXPECT_EQ(termsdk::deviceValue("PRINTER", "Paper"), "0");
  EXPECT_EQ(send("clock 20250102030405"), "{\"ok\":true}");
  unsigned char bcd[6];
  sdkGetRtc(bcd);
  // sdkGetRtc gives BCD, so the date 2025-01-02 reads as 0x25, 0x01, 0x02.
  EXPECT_EQ(bcd[0], 0x25);
  EXPECT_EQ(bcd[1], 0x01);
  EXPECT_EQ(bcd[2], 0x02);
  // With no tickets source set, the list is empty. A source set with setTicketsSource supplies the
  // JSON array, and nullptr clears it again.
  EXPECT_EQ(send("tickets"), "{\"ok\":true,\"tickets\":[]}");
  termsdk::control::setTicketsSource([](bool) { return std::string("[{\"id\":1}]"); });
  EXPECT_EQ(send("tickets"), "{\"ok\":true,\"tickets\":[{\"id\":1}]}");
  termsdk::control::setTicketsSource(nullptr);

  std::string shot = send("snapshot shot-socket.png");
  EXPECT_EQ(shot.rfind("{\"ok\":true", 0), 0u) << shot;
  termsdk::control::stopServer();
  std::string answer, error;
  // After stopServer, sending a command fails.
  EXPECT_FALSE(termsdk::control::sendCommand(sock, "screen", &answer, &error));
}

}  // namespace
