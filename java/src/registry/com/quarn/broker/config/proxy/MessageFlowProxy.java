package com.quarn.broker.config.proxy;

import java.util.ArrayList;
import java.util.List;
import zelisr.hook.Hook;

/**
 * Stops message flows. This registry runs no flows, so a stop request is recorded, in arrival
 * order, for the host to inspect.
 */
public final class MessageFlowProxy {
    private static final List<String[]> STOP_REQUESTS = new ArrayList<>();

    static {
        if (Hook.SCRIPTED) {
            Hook.onReset(() -> {
                synchronized (STOP_REQUESTS) {
                    STOP_REQUESTS.clear();
                }
            });
        }
    }

    private MessageFlowProxy() {
    }

    public static void stopMessageFlow(String s1, String s2, String s3, String s4) {
        if (Hook.ON) {
            Hook.before("MessageFlowProxy.stopMessageFlow", s1, s2, s3, s4);
        }
        synchronized (STOP_REQUESTS) {
            STOP_REQUESTS.add(new String[] {s1, s2, s3, s4});
        }
    }

    /** Every stop request so far, oldest first, each its four strings in argument order. A copy. */
    public static String[][] getStopRequests() {
        synchronized (STOP_REQUESTS) {
            String[][] out = new String[STOP_REQUESTS.size()][];
            for (int i = 0; i < out.length; i++) {
                out[i] = STOP_REQUESTS.get(i).clone();
            }
            return out;
        }
    }
}
