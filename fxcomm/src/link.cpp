// Port slots, the active port and the remote proxy client live here.
