// The framed channel between the agent and its processes, over a real pair
// of Unix-domain sockets.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "Channel.h"

using dpsagent::Channel;
using dpsagent::Frame;

namespace {

// Whether the socket has bytes to read now.
bool readable(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

class ChannelTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        agent = std::make_unique<Channel>(fds[0]);
        process = std::make_unique<Channel>(fds[1]);
    }

    std::unique_ptr<Channel> agent;
    std::unique_ptr<Channel> process;
};

TEST_F(ChannelTest, HeldFramesGoInOneWriteWithTheNextPost)
{
    // A run of GC changes stays with the agent, waking nobody...
    for (int i = 0; i < 20; ++i)
        agent->hold(7, "change " + std::to_string(i));
    EXPECT_FALSE(readable(process->fd()));
    EXPECT_TRUE(agent->wantsWrite()) << "the main loop sends them when nothing follows";

    // ... until the input after them, which brings them all, in order.
    ASSERT_TRUE(agent->post(9, "input"));
    EXPECT_FALSE(agent->wantsWrite());
    ASSERT_TRUE(process->receive());
    Frame frame;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(process->next(&frame)) << i;
        EXPECT_EQ(frame.type, 7);
        EXPECT_EQ(frame.payload, "change " + std::to_string(i));
    }
    ASSERT_TRUE(process->next(&frame));
    EXPECT_EQ(frame.type, 9);
    EXPECT_EQ(frame.payload, "input");
    EXPECT_FALSE(process->next(&frame));
}

TEST_F(ChannelTest, HeldFramesGoWhenTransmittedAlone)
{
    agent->hold(7, "free");
    ASSERT_TRUE(agent->transmit());
    ASSERT_TRUE(process->receive());
    Frame frame;
    ASSERT_TRUE(process->next(&frame));
    EXPECT_EQ(frame.payload, "free");
}

}  // namespace
