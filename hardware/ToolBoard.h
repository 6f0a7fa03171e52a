#pragma once
// Whether the server runs on the laboratory tool board, announced by the marker file "./toolboard".
// Any thread may call it; the file system is asked once per process.

class ToolBoard
{
public:
    ToolBoard() = delete;

    static bool on();

private:
    static bool m_on;
};
